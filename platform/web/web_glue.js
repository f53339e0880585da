// The page's side of the web backend, run inside quilzold.js before the game
// starts: the clock and the wait of the message loop, the canvas, pictures of
// chosen frames, Web Audio, PNG decoding and inflating through the libraries
// the page loaded (window.qzLibs), and when the player's files are saved
// (web_store.js keeps them).

Module.qzStart = performance.now();
Module.qzNow = function() { return performance.now() - Module.qzStart; };

// The message loop's wait until page time `deadline` (0: a turn for the page
// and straight back). A long wait sleeps on a
// timer (scheduler.postTask: setTimeout is held to 4 ms once nested) set a
// little early, as timers wake late; a short one yields to the browser
// through a message, which comes back at once. Module.qzWake ends the wait
// at once (closing the page).
//
// The deadline is the start of the clock's next millisecond, and the frame
// is on time when the loop wakes anywhere in that millisecond. Every moment
// woken before it is spent yielding (a core busy): the timer is set early by
// a lead learnt from how late this browser's timers wake, which grows at
// once when a wake nearly missed the millisecond and shrinks slowly while
// wakes come early. It never passes 2 ms: where the page itself is late (a
// busy machine), waking earlier only spins longer. Chromium cuts postTask's
// delay to whole milliseconds, so there the wake comes up to a millisecond
// earlier still, the lead settles at 0 and the rest is yielded through. (A
// timer set for the last whole millisecond that wakes inside the deadline's
// woke the loop a sixth as often, yet the page measured more CPU, not less;
// set any closer, its late wakes made late frames. This stays.)
Module.qzYield = new MessageChannel();
Module.qzTimerLead = 1.5;
Module.qzWaitUntil = function(deadline, wakeUp) {
  var delay = deadline - Module.qzNow();
  var done = false;
  var wake = function() {
    if (done) return;
    done = true;
    Module.qzWake = null;
    wakeUp();
  };
  Module.qzWake = wake;
  var lead = Module.qzTimerLead;
  if (delay > lead + 0.5 && typeof scheduler !== 'undefined' && scheduler.postTask) {
    scheduler.postTask(function() {
      if (done) return;
      var late = Module.qzNow() - deadline;
      if (late > 0.7) Module.qzTimerLead = Math.min(2, lead + 0.25);
      else if (late < -0.2) Module.qzTimerLead = Math.max(0, lead - 0.02);
      wake();
    }, {delay: delay - lead});
  } else if (delay > 5) {
    setTimeout(wake, delay - 5);
  } else {
    Module.qzYield.port1.onmessage = wake;
    Module.qzYield.port2.postMessage(0);
  }
};

Module.qzCloseRequested = false;
Module.qzTakeCloseRequest = function() {
  var asked = Module.qzCloseRequested;
  Module.qzCloseRequested = false;
  return asked ? 1 : 0;
};

Module.qzSetCaption = function(text) { if (Module.onCaption) Module.onCaption(text); };
Module.qzShowMessage = function(caption, text) { if (Module.onMessage) Module.onMessage(caption, text); };
Module.qzShowCursor = function(on) {
  if (Module.canvas) Module.canvas.style.cursor = on ? 'default' : 'none';
};

// ---- Frames ----

Module.qzFrame = 0;
Module.qzShotPictures = {};
// Frames copied into the canvas (tests: a still screen copies none).
Module.qzCanvasPuts = 0;
// changed: 0 when the frame repeats the picture the canvas holds (a still
// screen): nothing is copied, and the browser has nothing to draw again.
Module.qzShowFrame = function(rgba, frame, changed) {
  var canvas = Module.canvas;
  if (!Module.qzContext) {
    // Opaque, so the bytes we put are the bytes shown and read back; and
    // shown as they are put, with no copy kept for the page's compositor
    // (where the browser can: a hint).
    Module.qzContext = canvas.getContext('2d', {alpha: false, desynchronized: true});
  }
  // The frame goes from the game's memory straight into the canvas (one
  // copy); CSS scales the canvas. The view is made again when the memory has
  // grown (a new buffer) or the frame moved.
  if (!Module.qzImage || Module.qzImage.data.buffer !== HEAPU8.buffer || Module.qzImageAt !== rgba) {
    Module.qzImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4), 640, 480);
    Module.qzImageAt = rgba;
  }
  if (changed) {
    Module.qzContext.putImageData(Module.qzImage, 0, 0);
    Module.qzCanvasPuts++;
  }
  // Frame 0: a picture that is no game frame (the paused game).
  if (frame === 0) return;
  Module.qzFrame = frame;
  if (Module.qzShots && Module.qzShots.indexOf(frame) >= 0)
    Module.qzShotPictures[frame] = Module.qzContext.getImageData(0, 0, 640, 480).data.slice();
  // The game saves some files while it runs (the ranking after a game-over
  // entry): a changed file goes to storage within half a second.
  if (frame % 30 === 0) Module.qzStore.saveIfChanged();
  if (Module.onFrame) Module.onFrame(frame);
};

// ---- Sound ----

Module.qzAudio = {
  context: null,
  items: [],
  // What was heard, for tests: sources started by effects and by tracks.
  started: {effects: 0, tracks: 0},
  loaded: [],
  available: function() {
    if (this.context) return true;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      this.context = new Context();
    } catch (e) {
      return false;
    }
    return true;
  },
  // Browsers start sound only after the player has touched the page.
  resume: function() {
    if (this.context && this.context.state === 'suspended') this.context.resume();
  },
  load: function(path) {
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return -1;
    }
    var item = {path: path, buffer: null, failed: false, waiting: [], sources: [], offset: 0, startedAt: 0, track: null};
    this.loaded.push(item);
    var id = this.items.length;
    this.items.push(item);
    var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    this.context.decodeAudioData(copy).then(function(buffer) {
      item.buffer = buffer;
      var waiting = item.waiting;
      item.waiting = [];
      waiting.forEach(function(f) { f(); });
    }, function() { item.failed = true; item.waiting = []; });
    return id;
  },
  free: function(id) {
    var item = this.items[id];
    if (!item) return;
    this.stopSound(id);
    this.musicStop(id);
    this.items[id] = null;
  },
  // repeats: extra plays after the first, -1 for ever.
  play: function(id, repeats) {
    var item = this.items[id], self = this;
    if (!item) return;
    if (!item.buffer) {
      item.waiting.push(function() { self.play(id, repeats); });
      return;
    }
    var source = this.context.createBufferSource();
    source.buffer = item.buffer;
    source.loop = repeats !== 0;
    source.connect(this.context.destination);
    source.onended = function() {
      var i = item.sources.indexOf(source);
      if (i >= 0) item.sources.splice(i, 1);
    };
    item.sources.push(source);
    this.started.effects++;
    source.start();
    if (repeats > 0) source.stop(this.context.currentTime + item.buffer.duration * (repeats + 1));
  },
  stopSound: function(id) {
    var item = this.items[id];
    if (!item) return;
    item.waiting = [];
    item.sources.forEach(function(s) { s.onended = null; s.stop(); });
    item.sources = [];
  },
  stopAllSounds: function() {
    for (var id = 0; id < this.items.length; ++id)
      if (this.items[id] && this.items[id].sources.length) this.stopSound(id);
  },
  musicRun: function(id) {
    var item = this.items[id], self = this;
    if (!item || item.track) return;
    if (!item.buffer) {
      item.waiting = [function() { self.musicRun(id); }];
      return;
    }
    var source = this.context.createBufferSource();
    source.buffer = item.buffer;
    source.connect(this.context.destination);
    var offset = item.offset < item.buffer.duration ? item.offset : 0;
    item.startedAt = this.context.currentTime - offset;
    item.track = source;
    source.onended = function() {
      if (item.track !== source) return;
      item.track = null;
      item.offset = 0;
      Module._qz_music_ended(id);
    };
    this.started.tracks++;
    source.start(0, offset);
  },
  musicStop: function(id) {
    var item = this.items[id];
    if (!item) return;
    item.waiting = [];
    if (!item.track) return;
    var source = item.track;
    item.track = null;
    item.offset = this.context.currentTime - item.startedAt;
    source.stop();
  },
  musicRewind: function(id) {
    var item = this.items[id];
    if (!item) return;
    item.offset = 0;
    if (item.track) {
      this.musicStop(id);
      item.offset = 0;
      this.musicRun(id);
    }
  }
};

// ---- Pictures and compressed data ----

// Expands a decoded PNG as libpng does for the desktop build: palette and grey
// to RGB, 16 bits to their high byte, tRNS to alpha, opaque alpha added.
Module.qzDecodePng = function(bytes, out, width, height) {
  var png;
  try {
    png = window.qzLibs.decodePng(bytes);
  } catch (e) {
    return false;
  }
  if (png.width !== width || png.height !== height) return false;
  var depth = png.depth, channels = png.channels, data = png.data;
  var palette = png.palette, trns = png.transparency;
  var rowValues = width * channels;
  var rowBytes = Math.ceil(rowValues * depth / 8);
  var maxValue = (1 << depth) - 1;
  var words = new Uint32Array(width * height);
  // The value of sample i of row y, at the file's depth.
  var sample = depth >= 8 ? function(y, i) { return data[y * rowValues + i]; } : function(y, i) {
    var bit = i * depth;
    var byte = data[y * rowBytes + (bit >> 3)];
    return (byte >> (8 - depth - (bit & 7))) & maxValue;
  };
  var to8 = depth === 16 ? function(v) { return v >> 8; } :
            depth === 8 ? function(v) { return v; } : function(v) { return v * 255 / maxValue; };
  for (var y = 0; y < height; ++y) {
    for (var x = 0; x < width; ++x) {
      var r, g, b, a = 255, i = x * channels;
      if (palette) {
        var entry = palette[sample(y, i)];
        if (!entry) return false;
        r = entry[0]; g = entry[1]; b = entry[2];
        if (entry.length > 3) a = entry[3];
      } else if (channels <= 2) {
        var v = sample(y, i);
        if (trns && trns.length === 1 && channels === 1 && v === trns[0]) a = 0;
        r = g = b = to8(v);
        if (channels === 2) a = to8(sample(y, i + 1));
      } else {
        var rv = sample(y, i), gv = sample(y, i + 1), bv = sample(y, i + 2);
        if (trns && trns.length === 3 && channels === 3 && rv === trns[0] && gv === trns[1] && bv === trns[2]) a = 0;
        r = to8(rv); g = to8(gv); b = to8(bv);
        if (channels === 4) a = to8(sample(y, i + 3));
      }
      words[y * width + x] = ((a << 24) | (r << 16) | (g << 8) | b) >>> 0;
    }
  }
  HEAPU32.set(words, out >> 2);
  return true;
};

// Inflates a zlib stream, keeping at most cap bytes: the length, -1 for a
// damaged or unfinished stream, -2 for a longer one.
Module.qzInflate = function(bytes, cap) {
  var chunks = [], total = 0, ended = false;
  try {
    var inflater = new window.qzLibs.Unzlib(function(chunk, final) {
      total += chunk.length;
      if (total <= cap) chunks.push(chunk);
      if (final) ended = true;
    });
    inflater.push(bytes, true);
  } catch (e) {
    return -1;
  }
  if (!ended) return -1;
  if (total > cap) return -2;
  var result = new Uint8Array(total), at = 0;
  chunks.forEach(function(c) { result.set(c, at); at += c.length; });
  Module.qzInflated = result;
  return total;
};
Module.qzInflateTake = function(out) {
  HEAPU8.set(Module.qzInflated, out);
  Module.qzInflated = null;
};

// ---- The player's files: web_store.js ----

Module.qzGameEnded = function(code) {
  Module.qzEnded = true;
  Module.qzEndedAt = performance.now();
  Module.qzStore.saveIfChanged();
  if (Module.onEnded) Module.onEnded(code);
};

// After the game has ended, the player's next key, click or tap starts it
// again. Not the key that ended it (its repeats, or a press that came with
// it): only a press well after the end counts.
Module.qzAwaitRestart = function(wakeUp) { Module.qzRestart = wakeUp; };
Module.qzTryRestart = function(event) {
  if (!Module.qzEnded || !Module.qzRestart || event.repeat) return;
  if (performance.now() - Module.qzEndedAt < 400) return;
  var wakeUp = Module.qzRestart;
  Module.qzRestart = null;
  Module.qzEnded = false;
  if (Module.onRestart) Module.onRestart();
  wakeUp();
};
['keydown', 'mousedown', 'touchstart'].forEach(function(type) {
  window.addEventListener(type, function(event) { Module.qzTryRestart(event); });
});

// Closing the tab: the game is asked to close and, the wait ended at once,
// runs its normal shutdown (which writes the ranking) before the handler
// returns; the files then go to storage. (Where a browser ends a page without
// this, the ranking saved at the game-over entry is already stored.)
Module.qzPageHidden = function() {
  if (!Module.qzEnded) {
    Module.qzCloseRequested = true;
    if (Module.qzWake) Module.qzWake();
  }
  Module.qzStore.saveAtExit();
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function() { Module.qzStore.load(); });
if (Module.qzScriptUrl) {
  Module.preRun.push(function() {
    addRunDependency('qz-script');
    fetch(Module.qzScriptUrl).then(function(r) {
      if (!r.ok) throw new Error(r.status);
      return r.text();
    }).then(function(text) {
      Module.qzScriptText = text;
      removeRunDependency('qz-script');
    }, function(e) {
      Module.qzShowMessage('script', 'cannot load ' + Module.qzScriptUrl + ': ' + e);
    });
  });
}
window.addEventListener('pagehide', function() { Module.qzPageHidden(); });
// A page being hidden may never run again (a closed tab on a phone): what the
// game has saved goes to storage now, the game itself goes on.
document.addEventListener('visibilitychange', function() {
  if (document.visibilityState === 'hidden') Module.qzStore.saveAtExit();
});
['keydown', 'mousedown', 'touchstart'].forEach(function(type) {
  window.addEventListener(type, function() { Module.qzAudio.resume(); }, true);
});
