// The page on a phone: the on-screen keyboard for the game's text fields, and a page that stays put under
// the fingers (no scrolling, pull-to-refresh, pinch or double-tap zoom while the game is open). Linked
// into the page's script beside canvas.js (--js-library).
//
// A phone opens its keyboard only for a focused <input>, and only when the focus comes from a touch. The
// page keeps one input over the game's focused field: a press on the canvas is taken by the game at once
// (one frame inside the touch's own event), so that when the press focused a field the input is focused
// while the touch still counts. What is typed into the input reaches the game's field as characters and
// editing keys; the game's field stays the one that decides (its limit and check), and the input is set
// back to the field's text whenever the two differ.

mergeInto(LibraryManager.library, {
  $pellandryPhone: {
    device: 0,
    canvas: null,
    field: null,
    wake: null,
    editing: false,
    text: '',       // the game's field, as last reported
    caret: 0,       // where the game's caret is, in characters
    box: [0, 0, 0, 0],

    start: function (device, canvas, wake) {
      const phone = pellandryPhone;
      phone.device = device;
      phone.canvas = canvas;
      phone.wake = wake;
      phone.guardPage();
      phone.makeField();
      // After canvas.js's own listener, which has queued the press: the game takes it now.
      canvas.addEventListener('pointerdown', (event) => {
        if (!event.isPrimary) return;
        Module._pellandry_web_frame(device, 0);
        if (phone.editing && document.activeElement !== phone.field) phone.focusField();
      });
      // A touch counts as the person's own act only when it ends: a phone that would not open its
      // keyboard for the press opens it here.
      canvas.addEventListener('pointerup', (event) => {
        if (event.isPrimary && phone.editing && document.activeElement !== phone.field) phone.focusField();
      });
      const refit = () => window.dispatchEvent(new Event('resize'));
      window.addEventListener('orientationchange', refit);
      if (window.visualViewport) window.visualViewport.addEventListener('resize', refit);
      // The device's pixel ratio changes without a resize when a window moves to another screen.
      phone.watchRatio(refit);
    },

    watchRatio: function (refit) {
      if (!window.matchMedia) return;
      const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      const changed = () => { refit(); pellandryPhone.watchRatio(refit); };
      if (query.addEventListener) query.addEventListener('change', changed, { once: true });
    },

    guardPage: function () {
      const stop = (event) => { if (event.cancelable) event.preventDefault(); };
      // Two fingers would pinch the page, one at the top would pull it down to reload it.
      document.addEventListener('touchmove', stop, { passive: false });
      document.addEventListener('gesturestart', stop, { passive: false });
      document.addEventListener('dblclick', stop, { passive: false });
      pellandryPhone.canvas.addEventListener('touchstart', stop, { passive: false });
      pellandryPhone.canvas.addEventListener('contextmenu', stop);
    },

    makeField: function () {
      const phone = pellandryPhone;
      const field = document.createElement('input');
      field.id = 'pellandry-keyboard';
      field.type = 'text';
      field.setAttribute('autocomplete', 'off');
      field.setAttribute('autocapitalize', 'words');
      field.setAttribute('spellcheck', 'false');
      field.setAttribute('enterkeyhint', 'done');
      field.setAttribute('aria-label', 'Text');
      // Invisible, over the game's field (the phone keeps it in view), 16 px so that no phone zooms to it;
      // the game's own drawing is what shows.
      const style = field.style;
      style.position = 'fixed';
      style.left = '0px';
      style.top = '-100px';
      style.width = '1px';
      style.height = '1px';
      style.opacity = '0';
      style.border = '0';
      style.padding = '0';
      style.fontSize = '16px';
      style.pointerEvents = 'none';
      style.caretColor = 'transparent';
      document.body.appendChild(field);
      phone.field = field;
      field.addEventListener('input', () => phone.typed());
      // Keys typed into the field are the field's: the page's own key listener never sees them twice.
      field.addEventListener('keydown', (event) => {
        event.stopPropagation();
        const keys = { Enter: 9, Escape: 11, Tab: 12 };
        const code = keys[event.key];
        if (!code) return;
        event.preventDefault();
        phone.key(code);
        if (code === 9 || code === 11) field.blur();
      });
    },

    focusField: function () {
      const phone = pellandryPhone;
      phone.place();
      phone.field.value = phone.text;
      phone.field.focus({ preventScroll: true });
      const at = phone.offset(phone.text, phone.caret);
      phone.field.setSelectionRange(at, at);
    },

    // Over the game's field, in the page's CSS pixels.
    place: function () {
      const phone = pellandryPhone;
      const canvas = phone.canvas;
      const box = canvas.getBoundingClientRect();
      const sx = box.width / Math.max(canvas.width, 1);
      const sy = box.height / Math.max(canvas.height, 1);
      const style = phone.field.style;
      style.left = Math.round(box.left + phone.box[0] * sx) + 'px';
      style.top = Math.round(box.top + phone.box[1] * sy) + 'px';
      style.width = Math.max(1, Math.round(phone.box[2] * sx)) + 'px';
      style.height = Math.max(1, Math.round(phone.box[3] * sy)) + 'px';
    },

    // The UTF-16 offset of character `index` of `text`.
    offset: function (text, index) {
      const characters = Array.from(text);
      return characters.slice(0, Math.min(index, characters.length)).join('').length;
    },

    key: function (code) {
      Module._pellandry_web_key(pellandryPhone.device, code, 0);
      pellandryPhone.wake();
    },

    send: function (character) {
      const bytes = lengthBytesUTF8(character) + 1;
      const text = _malloc(bytes);
      stringToUTF8(character, text, bytes);
      Module._pellandry_web_text(pellandryPhone.device, text);
      _free(text);
    },

    // The input's text changed (a key, a word the keyboard completed or corrected, a paste): the change
    // is made in the game's field as the caret moves, deletions and characters typed there.
    typed: function () {
      const phone = pellandryPhone;
      const before = Array.from(phone.text);
      const after = Array.from(phone.field.value);
      let start = 0;
      while (start < before.length && start < after.length && before[start] === after[start]) ++start;
      let end = 0;
      while (end < before.length - start && end < after.length - start &&
             before[before.length - 1 - end] === after[after.length - 1 - end]) ++end;
      const removedTo = before.length - end;
      const moveKey = removedTo > phone.caret ? 4 : 3;  // right, left
      for (let i = Math.abs(removedTo - phone.caret); i > 0; --i) Module._pellandry_web_key(phone.device, moveKey, 0);
      for (let i = start; i < removedTo; ++i) Module._pellandry_web_key(phone.device, 1, 0);  // backspace
      for (let i = start; i < after.length - end; ++i) phone.send(after[i]);
      // What the game's field now holds, until its next report says otherwise.
      phone.text = phone.field.value;
      phone.caret = after.length - end;
      phone.wake();
    },

    // From the game each time its focused field, its text or its caret changes.
    report: function (editing, text, caret, x, y, w, h) {
      const phone = pellandryPhone;
      phone.editing = editing;
      phone.box = [x, y, w, h];
      if (!editing) {
        if (document.activeElement === phone.field) phone.field.blur();
        return;
      }
      phone.text = text;
      phone.caret = caret;
      if (document.activeElement !== phone.field) return;
      phone.place();
      if (phone.field.value !== text) phone.field.value = text;
      const at = phone.offset(text, caret);
      if (phone.field.selectionStart !== at || phone.field.selectionEnd !== at) phone.field.setSelectionRange(at, at);
    },
  },

  pellandry_page_editing__deps: ['$pellandryPhone'],
  pellandry_page_editing: function (editing, text, caret, x, y, w, h) {
    pellandryPhone.report(editing !== 0, UTF8ToString(text), caret, x, y, w, h);
  },
});
