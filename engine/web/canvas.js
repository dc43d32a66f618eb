// The page's side of engine/web/WebBackend: the canvas it draws on, the game's pictures painted with the
// canvas's own fills and the browser's fonts, the page's clipboard, links and sound, and the frame loop on
// the page's animation frames. Linked into the page's script by emscripten (--js-library).

// Emscripten's minifier (3.1.6) prints for-of over a pattern and spreads wrongly: plain loops here.
mergeInto(LibraryManager.library, {
  $pellandryPage__postset: 'pellandryPage.init();',
  $pellandryPage: {
    canvas: null,
    context: null,
    suitInk: ['#19191f', '#19191f', '#cd192d', '#cd192d'],
    audio: null,
    init: function () {},
    colour: function (r, g, b, a) {
      const c = (v) => Math.round(Math.min(Math.max(v, 0), 1) * 255);
      return 'rgba(' + c(r) + ',' + c(g) + ',' + c(b) + ',' + Math.min(Math.max(a, 0), 1) + ')';
    },
    font: function (pixels, bold) {
      return (bold ? 'bold ' : '') + pixels + 'px "DejaVu Sans", Verdana, Arial, sans-serif';
    },
    turned: function (ctx, angle, pivotX, pivotY) {
      if (angle === 0) return;
      ctx.translate(pivotX, pivotY);
      ctx.rotate(angle * Math.PI / 180);
      ctx.translate(-pivotX, -pivotY);
    },
    // Lines of `text` no wider than `width` (0: no wrapping), broken between words.
    lines: function (ctx, text, width) {
      const out = [];
      const paragraphs = text.split('\n');
      for (let p = 0; p < paragraphs.length; ++p) {
        const paragraph = paragraphs[p];
        if (width < 1) { out.push(paragraph); continue; }
        let line = '';
        const words = paragraph.split(' ');
        for (let i = 0; i < words.length; ++i) {
          const word = words[i];
          const tried = line === '' ? word : line + ' ' + word;
          if (line !== '' && ctx.measureText(tried).width > width) { out.push(line); line = word; } else line = tried;
        }
        out.push(line);
      }
      return out;
    },
    roundRect: function (ctx, x, y, w, h, radius) {
      ctx.beginPath();
      ctx.moveTo(x + radius, y);
      ctx.arcTo(x + w, y, x + w, y + h, radius);
      ctx.arcTo(x + w, y + h, x, y + h, radius);
      ctx.arcTo(x, y + h, x, y, radius);
      ctx.arcTo(x, y, x + w, y, radius);
      ctx.closePath();
    },
    suits: { S: '\u2660', C: '\u2663', D: '\u2666', H: '\u2665' },
    // A card's face, its back, a line's highlight; false for a picture this page does not paint.
    paint: function (ctx, name, x, y, w, h, tint) {
      const page = pellandryPage;
      if (name === 'highlight:row' || name === 'highlight:column') {
        ctx.fillStyle = 'rgba(60,200,90,0.45)';
        ctx.fillRect(x, y, w, h);
        return true;
      }
      if (!name.startsWith('card:')) return false;
      // The desktop's card, drawn in the same proportions: a card of 156 x 212 units, every length scaled.
      const k = w / 156;
      const radius = 12 * k;
      page.roundRect(ctx, x, y, w, h, radius);
      ctx.fillStyle = '#ffffff';
      ctx.fill();
      ctx.lineWidth = Math.max(1, 2 * k);
      ctx.strokeStyle = '#9698a2';
      ctx.stroke();
      const code = name.slice(5);
      if (code === 'back') {
        // A navy panel crossed by a lighter lattice of diagonals, as on the desktop.
        const inset = 9 * k;
        ctx.save();
        page.roundRect(ctx, x + inset, y + inset, w - 2 * inset, h - 2 * inset, 6 * k);
        ctx.clip();
        ctx.fillStyle = '#1e367a';
        ctx.fillRect(x, y, w, h);
        ctx.strokeStyle = '#5476c4';
        ctx.lineWidth = Math.max(1, 2.2 * k);
        const period = 16 * k;
        ctx.beginPath();
        for (let t = -h; t < w + h; t += period) {
          ctx.moveTo(x + t, y); ctx.lineTo(x + t + h, y + h);
          ctx.moveTo(x + t, y); ctx.lineTo(x + t - h, y + h);
        }
        ctx.stroke();
        ctx.restore();
      } else {
        const suit = code[0];
        const rank = code.slice(1);
        const glyph = page.suits[suit] || '';
        ctx.fillStyle = page.suitInk['SCDH'.indexOf(suit)] || '#000';
        ctx.textAlign = 'center';
        ctx.textBaseline = 'alphabetic';
        // The desktop's sizes are of the ink; a font's capitals and suits stand about 0.73 of its size.
        const em = (ink) => Math.round(ink * k / 0.73);
        // The corner index, rank over suit, and the same turned over at the opposite corner.
        const index = () => {
          ctx.font = page.font(em(30), true);
          ctx.fillText(rank, x + 24 * k, y + 40 * k, 38 * k);
          ctx.font = page.font(em(23), false);
          ctx.fillText(glyph, x + 24 * k, y + 69 * k);
        };
        index();
        ctx.save();
        ctx.translate(x + w / 2, y + h / 2);
        ctx.rotate(Math.PI);
        ctx.translate(-(x + w / 2), -(y + h / 2));
        index();
        ctx.restore();
        ctx.textBaseline = 'middle';
        if (rank === 'J' || rank === 'Q' || rank === 'K') {
          // The court cards: a cream panel framed in the suit's ink, the letter over the suit.
          const ink = ctx.fillStyle;
          page.roundRect(ctx, x + 44 * k, y + 40 * k, w - 88 * k, h - 80 * k, 8 * k);
          ctx.fillStyle = '#faf1d6';
          ctx.fill();
          ctx.lineWidth = Math.max(1, 2 * k);
          ctx.strokeStyle = ink;
          ctx.stroke();
          ctx.fillStyle = ink;
          ctx.font = page.font(em(52), true);
          ctx.fillText(rank, x + w / 2, y + h / 2 - 14 * k, 56 * k);
          ctx.font = page.font(em(28), false);
          ctx.fillText(glyph, x + w / 2, y + h / 2 + 40 * k);
        } else {
          ctx.font = page.font(em(rank === 'A' ? 104 : 78), false);
          ctx.fillText(glyph, x + w / 2, y + h / 2);
        }
      }
      if (tint !== 'rgba(255,255,255,1)') {
        ctx.globalCompositeOperation = 'multiply';
        page.roundRect(ctx, x, y, w, h, radius);
        ctx.fillStyle = tint;
        ctx.fill();
        ctx.globalCompositeOperation = 'source-over';
      }
      return true;
    },
  },

  pellandry_canvas_width__deps: ['$pellandryPage'],
  pellandry_canvas_width: function () { return pellandryPage.canvas.width; },
  pellandry_canvas_height__deps: ['$pellandryPage'],
  pellandry_canvas_height: function () { return pellandryPage.canvas.height; },
  pellandry_now_milliseconds: function () { return Math.floor(performance.now()) >>> 0; },

  pellandry_canvas_clear__deps: ['$pellandryPage'],
  pellandry_canvas_clear: function () {
    const ctx = pellandryPage.context;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, pellandryPage.canvas.width, pellandryPage.canvas.height);
  },

  pellandry_canvas_fill__deps: ['$pellandryPage'],
  pellandry_canvas_fill: function (x, y, w, h, angle, pivotX, pivotY, r, g, b, a) {
    const page = pellandryPage;
    const ctx = page.context;
    ctx.save();
    page.turned(ctx, angle, pivotX, pivotY);
    ctx.fillStyle = page.colour(r, g, b, a);
    ctx.fillRect(x, y, w, h);
    ctx.restore();
  },

  pellandry_canvas_picture__deps: ['$pellandryPage'],
  pellandry_canvas_picture: function (name, x, y, w, h, angle, pivotX, pivotY, r, g, b, a) {
    const page = pellandryPage;
    const ctx = page.context;
    ctx.save();
    page.turned(ctx, angle, pivotX, pivotY);
    const tint = page.colour(r, g, b, a);
    ctx.globalAlpha = Math.min(Math.max(a, 0), 1);
    if (!page.paint(ctx, UTF8ToString(name), x, y, w, h, page.colour(r, g, b, 1))) {
      ctx.globalAlpha = 1;
      ctx.fillStyle = tint;
      ctx.fillRect(x, y, w, h);
    }
    ctx.restore();
  },

  pellandry_canvas_text__deps: ['$pellandryPage'],
  pellandry_canvas_text: function (text, pixels, bold, align, x, y, w, h, r, g, b, a) {
    const page = pellandryPage;
    const ctx = page.context;
    ctx.save();
    ctx.font = page.font(pixels, bold);
    ctx.fillStyle = page.colour(r, g, b, a);
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    const lines = page.lines(ctx, UTF8ToString(text), w);
    const lineHeight = pixels * 1.17;
    let top = y + h / 2 - (lines.length * lineHeight) / 2 + lineHeight / 2;
    for (let i = 0; i < lines.length; ++i) {
      const line = lines[i];
      const width = ctx.measureText(line).width;
      let left = x + w / 2 - width / 2;  // centre
      if (align === 0) left = x;
      else if (align === 2) left = x + w - width;
      ctx.fillText(line, Math.round(left), Math.round(top));
      top += lineHeight;
    }
    ctx.restore();
  },

  pellandry_canvas_measure__deps: ['$pellandryPage'],
  pellandry_canvas_measure: function (text, pixels, bold) {
    const ctx = pellandryPage.context;
    ctx.font = pellandryPage.font(pixels, bold);
    return ctx.measureText(UTF8ToString(text)).width;
  },

  pellandry_canvas_mark__deps: ['$pellandryPage'],
  pellandry_canvas_mark: function (name, x, y, w, h, r, g, b, a) {
    const page = pellandryPage;
    const ctx = page.context;
    const kind = UTF8ToString(name);
    ctx.save();
    ctx.strokeStyle = ctx.fillStyle = page.colour(r, g, b, a);
    ctx.lineWidth = Math.max(1.5, w * 0.1);
    if (kind.startsWith('ring')) {
      ctx.beginPath();
      ctx.arc(x + w / 2, y + h / 2, w * 0.45, 0, 2 * Math.PI);
      ctx.stroke();
      if (kind.endsWith('-on')) {
        ctx.beginPath();
        ctx.arc(x + w / 2, y + h / 2, w * 0.25, 0, 2 * Math.PI);
        ctx.fill();
      }
    } else {
      ctx.strokeRect(x + ctx.lineWidth / 2, y + ctx.lineWidth / 2, w - ctx.lineWidth, h - ctx.lineWidth);
      if (kind.endsWith('-on')) {
        ctx.beginPath();
        ctx.moveTo(x + w * 0.2, y + h * 0.5);
        ctx.lineTo(x + w * 0.42, y + h * 0.75);
        ctx.lineTo(x + w * 0.8, y + h * 0.25);
        ctx.stroke();
      }
    }
    ctx.restore();
  },

  pellandry_canvas_clip__deps: ['$pellandryPage'],
  pellandry_canvas_clip: function (x, y, w, h) {
    const ctx = pellandryPage.context;
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  },
  pellandry_canvas_unclip__deps: ['$pellandryPage'],
  pellandry_canvas_unclip: function () { pellandryPage.context.restore(); },

  pellandry_canvas_suit_colours__deps: ['$pellandryPage'],
  pellandry_canvas_suit_colours: function (rgba) {
    const page = pellandryPage;
    for (let i = 0; i < 4; ++i) {
      const at = (rgba >> 2) + i * 4;
      page.suitInk[i] = page.colour(HEAPF32[at], HEAPF32[at + 1], HEAPF32[at + 2], HEAPF32[at + 3]);
    }
  },

  pellandry_page_copy: function (text) {
    if (!navigator.clipboard || !window.isSecureContext) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(() => {});
    return 1;
  },
  // With noopener the page learns nothing of the new tab, not even whether it opened.
  pellandry_page_open: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
  },

  // The three sounds, synthesised as on the desktop: a soft tap, a short chord, a brighter longer one.
  pellandry_page_sound__deps: ['$pellandryPage'],
  pellandry_page_sound: function (sound) {
    const page = pellandryPage;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!page.audio) page.audio = new Context();
    const audio = page.audio;
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    const notes = [[[660, 0.06]], [[523, 0.35], [659, 0.35], [784, 0.35]], [[659, 0.7], [784, 0.7], [988, 0.7], [1319, 0.7]]][sound];
    if (!notes) return;
    const start = audio.currentTime;
    for (let i = 0; i < notes.length; ++i) {
      const frequency = notes[i][0];
      const length = notes[i][1];
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.frequency.value = frequency;
      level.gain.setValueAtTime(0.12, start);
      level.gain.exponentialRampToValueAtTime(0.001, start + length);
      tone.connect(level).connect(audio.destination);
      tone.start(start);
      tone.stop(start + length);
    }
  },

  // The frame loop: a frame on each animation frame while the picture changes; while it is still, the
  // next frame waits for the rest the device asks for or the next event, whichever comes first.
  pellandry_page_start__deps: ['$pellandryPage', '$pellandryPhone'],
  pellandry_page_start: function (device) {
    const page = pellandryPage;
    const canvas = document.getElementById('pellandry');
    page.canvas = canvas;
    page.context = canvas.getContext('2d', { alpha: false });
    let scheduled = false;
    let restTimer = 0;
    let last = performance.now();
    let rested = 0;
    const frame = (time) => {
      scheduled = false;
      const seconds = Math.min(Math.max(time - last, 0) / 1000, rested + 0.1);
      last = time;
      rested = Module._pellandry_web_frame(device, seconds);
      if (rested <= 0) wake();
      else restTimer = setTimeout(wake, rested * 1000);
    };
    const wake = () => {
      if (restTimer) { clearTimeout(restTimer); restTimer = 0; }
      if (!scheduled) { scheduled = true; requestAnimationFrame(frame); }
    };
    const fitCanvas = () => {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.round(canvas.clientWidth * ratio);
      const height = Math.round(canvas.clientHeight * ratio);
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        Module._pellandry_web_resized(device);
      }
      wake();
    };
    const at = (event) => {
      const box = canvas.getBoundingClientRect();
      return [(event.clientX - box.left) * canvas.width / box.width, (event.clientY - box.top) * canvas.height / box.height];
    };
    const pointer = (kind) => (event) => {
      if (!event.isPrimary) return;
      if (kind === 0) canvas.setPointerCapture(event.pointerId);
      const spot = at(event);
      Module._pellandry_web_pointer(device, kind, spot[0], spot[1]);
      event.preventDefault();
      wake();
    };
    canvas.addEventListener('pointerdown', pointer(0));
    canvas.addEventListener('pointermove', pointer(1));
    canvas.addEventListener('pointerup', pointer(2));
    canvas.addEventListener('pointercancel', pointer(2));
    const keys = { Backspace: 1, Delete: 2, ArrowLeft: 3, ArrowRight: 4, ArrowUp: 5, ArrowDown: 6, Home: 7, End: 8,
                   Enter: 9, ' ': 10, Escape: 11, Tab: 12, h: 13, H: 13 };
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const code = keys[event.key];
      if (code) Module._pellandry_web_key(device, code, event.shiftKey ? 1 : 0);
      if (Array.from(event.key).length === 1) {
        const bytes = lengthBytesUTF8(event.key) + 1;
        const text = _malloc(bytes);
        stringToUTF8(event.key, text, bytes);
        Module._pellandry_web_text(device, text);
        _free(text);
      }
      if (code || Array.from(event.key).length === 1) event.preventDefault();
      wake();
    });
    window.addEventListener('resize', fitCanvas);
    pellandryPhone.start(device, canvas, wake);
    // For the page's tests and figures: the loaded screen and what it shows, in the canvas's pixels.
    window.pellandryScene = () => JSON.parse(UTF8ToString(Module._pellandry_web_scene(device)));
    window.pellandryFrame = (seconds, whole) => {
      if (whole) Module._pellandry_web_resized(device);
      return Module._pellandry_web_frame(device, seconds);
    };
    fitCanvas();
  },
});
