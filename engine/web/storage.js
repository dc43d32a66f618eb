// The page's side of engine/web/PageStorage: the browser's localStorage, which a page may find switched
// off (a private window, a policy) or full; each call says so rather than throwing into the game.
mergeInto(LibraryManager.library, {
  $pellandryStorage: {
    text: function (value) {
      if (value === null) return 0;
      const size = lengthBytesUTF8(value) + 1;
      const memory = _malloc(size);
      stringToUTF8(value, memory, size);
      return memory;
    },
    failure: function (error) {
      return pellandryStorage.text(String(error && error.message ? error.message : error));
    },
  },

  // Outcome: 0 read, 1 missing, 2 larger than `cap` bytes, 3 no storage.
  pellandry_storage_read__deps: ['$pellandryStorage', 'malloc'],
  pellandry_storage_read: function (key, cap, outcome) {
    let value;
    try {
      value = window.localStorage.getItem(UTF8ToString(key));
    } catch (error) {
      HEAP32[outcome >> 2] = 3;
      return 0;
    }
    if (value === null) { HEAP32[outcome >> 2] = 1; return 0; }
    // Three bytes of UTF-8 at most for each UTF-16 unit: a text short enough is never measured.
    if (value.length * 3 > cap && lengthBytesUTF8(value) > cap) { HEAP32[outcome >> 2] = 2; return 0; }
    HEAP32[outcome >> 2] = 0;
    return pellandryStorage.text(value);
  },

  pellandry_storage_write__deps: ['$pellandryStorage', 'malloc'],
  pellandry_storage_write: function (key, text) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
      return 0;
    } catch (error) {
      return pellandryStorage.failure(error);
    }
  },

  pellandry_storage_has: function (key) {
    try {
      return window.localStorage.getItem(UTF8ToString(key)) === null ? 0 : 1;
    } catch (error) {
      return 0;
    }
  },

  // The keys that begin with `prefix`, each followed by a newline; null when there is no storage.
  pellandry_storage_keys__deps: ['$pellandryStorage', 'malloc'],
  pellandry_storage_keys: function (prefix) {
    try {
      const storage = window.localStorage;
      const start = UTF8ToString(prefix);
      let keys = '';
      for (let i = 0; i < storage.length; ++i) {
        const key = storage.key(i);
        if (key !== null && key.startsWith(start)) keys += key + '\n';
      }
      return pellandryStorage.text(keys);
    } catch (error) {
      return 0;
    }
  },

  pellandry_storage_remove: function (key) {
    try {
      window.localStorage.removeItem(UTF8ToString(key));
    } catch (error) {
      // Nothing to remove where there is no storage.
    }
  },

  pellandry_storage_keep__deps: ['$pellandryStorage', 'malloc'],
  pellandry_storage_keep: function (from, to, move) {
    try {
      const storage = window.localStorage;
      const value = storage.getItem(UTF8ToString(from));
      if (value === null) return pellandryStorage.text('there is nothing stored');
      storage.setItem(UTF8ToString(to), value);
      if (move) storage.removeItem(UTF8ToString(from));
      return 0;
    } catch (error) {
      return pellandryStorage.failure(error);
    }
  },
});
