// The player's files in the browser: ranking.qzr and the settings files
// (disp.ini, key.ini, options.ini) kept in IndexedDB (and in localStorage when
// a page goes away), read into the game's folder before it starts and written
// back when the game has changed one.
// Run inside quilzold.js before the game starts, beside web_glue.js.
//
// Several tabs of one site share the store, and a copy may come from an older
// page, a clock that was ahead or a damaged browser profile. So:
//  - nothing is written before the stored files are in the game's folder;
//  - what is read is checked: a record of the wrong shape, a file that is not
//    bytes and a ranking whose check words disagree are never trusted, and a
//    bad record is kept aside (key 'damaged', item KEY-damaged) for the player;
//  - two copies of ranking.qzr are merged (the best twenty results of both,
//    each once), so no tab's result is lost to another's; the settings files
//    keep the newest copy;
//  - a tab writes only the files its game changed, and its exit copy under a
//    localStorage item of its own.

// ---- The ranking file as the game writes it ----
// 20 lines of (rank, score, level, reserved), then three check words (XOR of
// field + line index over the lines) and one reserved word; little-endian.
Module.qzRanking = {
  size: 336,
  lines: 20,
  word: function(bytes, at) {
    return (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24) >>> 0;
  },
  putWord: function(bytes, at, value) {
    for (var b = 0; b < 4; ++b) bytes[at + b] = (value >>> (8 * b)) & 0xFF;
  },
  checkWords: function(bytes) {
    var words = [0, 0, 0];
    for (var i = 0; i < this.lines; ++i)
      for (var k = 0; k < 3; ++k)
        words[k] = (words[k] ^ ((this.word(bytes, 16 * i + 4 * k) + i) >>> 0)) >>> 0;
    return words;
  },
  // A table the game loads as it stands: the size the game writes and check
  // words that agree.
  valid: function(bytes) {
    if (!(bytes instanceof Uint8Array) || bytes.length !== this.size) return false;
    var words = this.checkWords(bytes);
    for (var k = 0; k < 3; ++k)
      if (words[k] !== this.word(bytes, 320 + 4 * k)) return false;
    return true;
  },
  // Both tables' results, each once, the best twenty in the game's own order:
  // the results of `other` that `base` lacks are entered into `base` as the
  // game enters a new result (it sinks below equal scores, ranks stay with
  // their lines and are numbered again). Returns `base` itself when it holds
  // them all already.
  merge: function(base, other) {
    var lines = this.lines, self = this;
    var key = function(bytes, i) { return self.word(bytes, 16 * i + 4) + ':' + self.word(bytes, 16 * i + 8); };
    var count = {};
    for (var i = 0; i < lines; ++i) count[key(base, i)] = (count[key(base, i)] || 0) + 1;
    var missing = [];
    for (i = 0; i < lines; ++i) {
      var k = key(other, i);
      if (count[k]) count[k]--;
      else missing.push([this.word(other, 16 * i + 4), this.word(other, 16 * i + 8)]);
    }
    if (!missing.length) return base;
    var out = new Uint8Array(base);
    missing.forEach(function(result) {
      var carry = result.slice();
      for (var j = 0; j < lines; ++j) {
        var score = self.word(out, 16 * j + 4);
        if (score < carry[0]) {
          var level = self.word(out, 16 * j + 8);
          self.putWord(out, 16 * j + 4, carry[0]);
          self.putWord(out, 16 * j + 8, carry[1]);
          carry = [score, level];
        }
      }
    });
    var current = this.word(out, 4), place = 1;
    for (i = 0; i < lines; ++i) {
      var s = this.word(out, 16 * i + 4);
      if (current > s) { place = i + 1; current = s; }
      this.putWord(out, 16 * i, place);
    }
    var words = this.checkWords(out);
    for (k = 0; k < 3; ++k) this.putWord(out, 320 + 4 * k, words[k]);
    return out;
  }
};

Module.qzStore = {
  names: ['ranking.qzr', 'disp.ini', 'key.ini', 'options.ini'],
  key: 'quilzold-files',
  // Larger settings files are no settings the game wrote.
  maxIniBytes: 65536,
  db: null,
  // The stored files are in the game's folder: from here on saves may run.
  ready: false,
  // Per file, the bytes last read from or stored by this tab: a file whose
  // bytes still equal them was not changed here.
  known: {},

  sameBytes: function(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  },
  // A stored record as far as it can be trusted: {record: {stamp, files,
  // times} or null, bad: whether anything in it was wrong}. A record is
  // {stamp, files: {name: bytes}, times: {name: when the game changed it}}
  // (records without times date each file by the stamp). decode turns a
  // stored file into bytes (or null).
  check: function(value, decode) {
    if (value === undefined || value === null) return {record: null, bad: false};
    var plain = function(v) { return typeof v === 'object' && v !== null && !Array.isArray(v); };
    if (!plain(value) || typeof value.stamp !== 'number' || !isFinite(value.stamp) || !plain(value.files))
      return {record: null, bad: true};
    var files = {}, times = {}, bad = false, self = this;
    this.names.forEach(function(name) {
      if (!Object.prototype.hasOwnProperty.call(value.files, name)) return;
      var bytes = decode(value.files[name]);
      var fine = name === 'ranking.qzr' ? Module.qzRanking.valid(bytes) :
        bytes instanceof Uint8Array && bytes.length <= self.maxIniBytes;
      if (!fine) {
        bad = true;
        return;
      }
      files[name] = bytes;
      var time = plain(value.times) ? value.times[name] : undefined;
      times[name] = typeof time === 'number' && isFinite(time) ? time : value.stamp;
    });
    return {record: {stamp: value.stamp, files: files, times: times}, bad: bad};
  },
  fromDb: function(v) { return v instanceof Uint8Array ? v : null; },
  fromBase64: function(v) {
    if (typeof v !== 'string') return null;
    try {
      var text = atob(v), bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes;
    } catch (e) {
      return null;
    }
  },
  toBase64: function(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  },
  // The files of several trusted records, as one record: the rankings merged
  // (the newest as the base), each settings file the newest copy of it.
  combine: function(records) {
    var out = {stamp: 0, files: {}, times: {}};
    records.forEach(function(record) {
      if (record) out = Module.qzStore.overlay(out, record.files, record.times);
    });
    return out;
  },
  // Files changed at `times` laid over a record: a ranking merged with the
  // record's (the newer as the base), a settings file kept where it is newer.
  overlay: function(record, files, times) {
    var out = {stamp: Date.now(), files: {}, times: {}};
    if (record) {
      Object.assign(out.files, record.files);
      Object.assign(out.times, record.times);
    }
    Object.keys(files).forEach(function(name) {
      var bytes = files[name], time = times[name], had = out.files[name], newer = !had || time >= out.times[name];
      if (name === 'ranking.qzr') {
        if (!Module.qzRanking.valid(bytes)) return;
        if (had) bytes = newer ? Module.qzRanking.merge(bytes, had) : Module.qzRanking.merge(had, bytes);
      } else if (!newer) {
        return;
      }
      out.files[name] = bytes;
      out.times[name] = newer ? time : out.times[name];
    });
    return out;
  },

  open: function() {
    return new Promise(function(resolve, reject) {
      var request = indexedDB.open('quilzold', 1);
      request.onupgradeneeded = function() { request.result.createObjectStore('files'); };
      request.onsuccess = function() { resolve(request.result); };
      request.onerror = function() { reject(request.error); };
    });
  },
  // The game's files that differ from what this tab last read or stored.
  changedFiles: function() {
    var changed = {}, self = this;
    this.names.forEach(function(name) {
      var bytes;
      try {
        bytes = FS.readFile('/' + name);
      } catch (e) {
        return;
      }
      if (!self.sameBytes(bytes, self.known[name])) changed[name] = bytes;
    });
    return changed;
  },
  // Each tab keeps its exit copy under a key of its own: localStorage is
  // cached in each tab's process, and two tabs reading and writing one item
  // as they close overwrite each other.
  tabKey: null,
  exitKeys: function() {
    var keys = [], prefix = this.key + '-tab-';
    try {
      for (var i = 0; i < localStorage.length; ++i) {
        var k = localStorage.key(i);
        if (k === this.key || (k.indexOf(prefix) === 0 && k.slice(-8) !== '-damaged')) keys.push(k);
      }
    } catch (e) {}
    return keys;
  },
  readExitCopy: function(key) {
    var raw = null, value = null;
    try {
      raw = localStorage.getItem(key);
      if (raw === null) return null;
      value = JSON.parse(raw);
    } catch (e) {
      value = undefined;
    }
    var checked = value === undefined ? {record: null, bad: true} : this.check(value, this.fromBase64);
    if (checked.bad) {
      try {
        localStorage.setItem(this.key + '-damaged', raw);
      } catch (e) {}
    }
    return checked.record;
  },
  load: function() {
    var self = this;
    addRunDependency('qz-store');
    var finish = function(value) {
      // Whatever the store holds, the game starts: a record that cannot be
      // read is passed over, never left to stop the page.
      try {
        var stored = self.check(value, self.fromDb);
        if (stored.bad && self.db) {
          var tx = self.db.transaction('files', 'readwrite');
          tx.objectStore('files').put(value, 'damaged');
        }
        self.tabKey = self.key + '-tab-' + Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
        var records = [stored.record], read = {};
        self.exitKeys().forEach(function(key) {
          read[key] = localStorage.getItem(key);
          records.push(self.readExitCopy(key));
        });
        var combined = self.combine(records), files = combined.files;
        Object.keys(files).forEach(function(name) {
          FS.writeFile('/' + name, files[name]);
          self.known[name] = files[name];
        });
        self.absorbExitCopies(combined, read);
      } catch (e) {
        console.error('quilzold: the stored files could not be read: ' + e);
      }
      self.ready = true;
      removeRunDependency('qz-store');
    };
    if (typeof indexedDB === 'undefined') { finish(null); return; }
    this.open().then(function(db) {
      self.db = db;
      var get = db.transaction('files', 'readonly').objectStore('files').get('all');
      get.onsuccess = function() { finish(get.result); };
      get.onerror = function() { finish(null); };
    }, function() { finish(null); });
  },
  // The exit copies read at the start go into the IndexedDB record; once it
  // is stored, each copy that nobody rewrote meanwhile is removed.
  absorbExitCopies: function(combined, read) {
    if (!this.db || !Object.keys(read).length) return;
    var self = this, tx = this.db.transaction('files', 'readwrite'), files = tx.objectStore('files');
    var get = files.get('all');
    get.onsuccess = function() {
      var stored = self.check(get.result, self.fromDb);
      if (stored.bad) return;
      files.put(self.overlay(stored.record, combined.files, combined.times), 'all');
    };
    tx.oncomplete = function() {
      Object.keys(read).forEach(function(key) {
        try {
          if (localStorage.getItem(key) === read[key]) localStorage.removeItem(key);
        } catch (e) {}
      });
    };
  },
  saveIfChanged: function() {
    if (!this.ready) return;
    var changed = this.changedFiles();
    if (Object.keys(changed).length) this.save(changed, this.writeTimes(changed));
  },
  // When the game wrote each file (its time in the game's folder): what
  // "newest" means between tabs, whichever of them stores its copy last.
  writeTimes: function(files) {
    var times = {}, now = Date.now();
    Object.keys(files).forEach(function(name) {
      try {
        times[name] = FS.stat('/' + name).mtime.getTime();
      } catch (e) {
        times[name] = now;
      }
      if (!isFinite(times[name])) times[name] = now;
    });
    return times;
  },
  // The changed files laid over the stored record in one transaction (one
  // get and one put, so never half of them and never over another tab's put).
  save: function(changed, times) {
    if (!this.ready || !this.db) return;
    var self = this;
    var tx = this.db.transaction('files', 'readwrite'), files = tx.objectStore('files');
    var get = files.get('all');
    get.onsuccess = function() {
      var stored = self.check(get.result, self.fromDb);
      if (stored.bad) files.put(get.result, 'damaged');
      files.put(self.overlay(stored.record, changed, times), 'all');
    };
    // Only a stored file is known: a page closed before the transaction ended
    // still finds the file changed and puts it into its exit copy.
    tx.oncomplete = function() {
      Object.keys(changed).forEach(function(name) { self.known[name] = changed[name]; });
      Module.qzSaved = (Module.qzSaved || 0) + 1; if (Module.onSaved) Module.onSaved(); };
  },
  // A page going away cannot wait for IndexedDB (its transaction is dropped
  // with the page): the changed files also go, synchronously, over the copy in
  // localStorage. The next start reads both.
  saveAtExit: function() {
    if (!this.ready) return;
    var changed = this.changedFiles(), self = this;
    if (!Object.keys(changed).length) return;
    var times = this.writeTimes(changed), copy = this.overlay(this.readExitCopy(this.tabKey), changed, times);
    var encoded = {};
    Object.keys(copy.files).forEach(function(name) { encoded[name] = self.toBase64(copy.files[name]); });
    try {
      localStorage.setItem(this.tabKey, JSON.stringify({stamp: copy.stamp, files: encoded, times: copy.times}));
      Object.keys(changed).forEach(function(name) { self.known[name] = changed[name]; });
    } catch (e) {}
    this.save(changed, times);
  }
};
