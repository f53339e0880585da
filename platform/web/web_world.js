// The world ranking, on a page served by quilzold-rankd (at /play/, beside its
// API at /api/v1/): after a game over the page offers to send the game's
// recording, and /play/?watch=ID plays a verified run (the game's --watch,
// which draws its REPLAY sign in the picture). Run inside quilzold.js
// before the game starts, beside web_glue.js.
//
// The page asks the server it came from, and only that one: a page served by
// anything else (scripts/web.sh serve, a file host) finds no API and shows
// nothing of this. The name's token stays in this browser's storage; it is
// sent only with the name it belongs to, to the server that gave it.

Module.qzWorld = {
  api: '/api/v1/',
  // Known after the first answer: null (asking), true or false.
  served: null,
  tokenKey: 'quilzold-world-tokens',
  nameKey: 'quilzold-world-name',
  // The recording of the last game over, as the game kept it.
  lastReplay: null,
  texts: {
    ja: { send: '世界ランキングに送る', name: '名前', sendButton: '送る', board: '世界ランキング',
          sending: '送信中…', queued: '確認待ち…（サーバーがこのゲームを再生しています）',
          verified: function(place) { return '確認されました: 世界 ' + place + ' 位'; },
          rejected: function(reason) { return '受け付けられませんでした: ' + reason; },
          badName: '名前は 1〜20 文字で入れてください',
          nameTaken: 'この名前はほかの人が使っています。別の名前にしてください',
          busy: function(s) { return 'サーバーが混んでいます。' + s + ' 秒ほどしてからもう一度送ってください'; },
          unreachable: '世界ランキングのサーバーにつながりません',
          serverSays: function(status, text) { return 'サーバーのエラー (' + status + '): ' + text; },
          stillQueued: 'まだ確認待ちです。あとで世界ランキングを見てください',
          replay: 'リプレイ', watchFailed: function(id, why) { return 'リプレイ ' + id + ' を読み込めません: ' + why; },
          watchEnded: 'リプレイ終了', playLink: '自分で遊ぶ' },
    en: { send: 'Send to the world ranking', name: 'Name', sendButton: 'Send', board: 'World ranking',
          sending: 'Sending…', queued: 'Queued… (the server is replaying this game)',
          verified: function(place) { return 'Verified: place ' + place + ' in the world'; },
          rejected: function(reason) { return 'Not accepted: ' + reason; },
          badName: 'A name is 1 to 20 characters',
          nameTaken: 'Someone else has this name; please choose another',
          busy: function(s) { return 'The server is busy; send again in about ' + s + ' s'; },
          unreachable: 'Cannot reach the world ranking server',
          serverSays: function(status, text) { return 'Server error (' + status + '): ' + text; },
          stillQueued: 'Still waiting for verification; look at the world ranking later',
          replay: 'REPLAY', watchFailed: function(id, why) { return 'Cannot load replay ' + id + ': ' + why; },
          watchEnded: 'End of the replay', playLink: 'Play yourself' }
  },
  text: function() { return this.texts[Module.qzLanguage === 'en' ? 'en' : 'ja']; },

  // ---- Talking to the server ----

  // fetch with a time limit: a server that never answers is an error, not a
  // page that waits for ever.
  request: function(path, options, seconds) {
    var abort = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timer = abort ? setTimeout(function() { abort.abort(); }, (seconds || 15) * 1000) : null;
    options = options || {};
    if (abort) options.signal = abort.signal;
    options.cache = 'no-store';
    return fetch(this.api + path, options).then(function(response) {
      return response.text().then(function(body) {
        if (timer) clearTimeout(timer);
        var json = null;
        try { json = JSON.parse(body); } catch (e) {}
        return { status: response.status, text: body, json: json, retryAfter: response.headers.get('Retry-After') };
      });
    }, function(error) {
      if (timer) clearTimeout(timer);
      throw error;
    });
  },
  // Whether the page came from a ranking server: its API answers the ranking
  // as JSON.
  probe: function() {
    var world = this;
    return this.request('ranking?limit=1', {}, 10).then(function(answer) {
      world.served = answer.status === 200 && answer.json !== null && typeof answer.json.total === 'number';
      return world.served;
    }, function() {
      world.served = false;
      return false;
    });
  },

  tokens: function() {
    try {
      var stored = JSON.parse(localStorage.getItem(this.tokenKey) || '{}');
      return stored && typeof stored === 'object' ? stored : {};
    } catch (e) {
      return {};
    }
  },
  keepToken: function(name, token) {
    if (typeof token !== 'string' || !/^[0-9a-f]{16,128}$/.test(token)) return;
    var all = this.tokens();
    all[name] = token;
    try { localStorage.setItem(this.tokenKey, JSON.stringify(all)); } catch (e) {}
  },

  // The name as the server checks it: 1 to 20 characters, not blank, no
  // control characters.
  validName: function(name) {
    var chars = Array.from(name);
    return chars.length >= 1 && chars.length <= 20 && name.trim() !== '' && !/[\u0000-\u001f\u007f]/.test(name);
  },

  // The header the game writes over a kept recording: "# key value" lines.
  header: function(text) {
    var fields = {};
    text.split('\n').forEach(function(line) {
      var m = /^#\s*(\w+)\s+(.*?)\s*$/.exec(line);
      if (m && !(m[1] in fields)) fields[m[1]] = m[2];
    });
    return fields;
  },

  // Sends a recording; `report(kind, text, extra)` is told each step:
  // 'busy' while it goes, then 'queued', and at the end 'verified' (with the
  // place), 'rejected' (the reason) or 'error'.
  send: function(name, replay, report) {
    var world = this, t = this.text();
    if (!this.validName(name)) { report('error', t.badName); return Promise.resolve(); }
    var body = { name: name, score: replay.score, stage: replay.stage, script: replay.script };
    var token = this.tokens()[name];
    if (token) body.token = token;
    report('busy', t.sending);
    return this.request('runs', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                  body: JSON.stringify(body) }, 20).then(function(answer) {
      var json = answer.json || {};
      if (answer.status === 202 || answer.status === 200) {
        if (json.token) world.keepToken(name, json.token);
        return world.follow(json.id, report);
      }
      if (answer.status === 409) return report('error', t.nameTaken);
      if (answer.status === 429 || answer.status === 503)
        return report('error', t.busy(Math.max(1, parseInt(answer.retryAfter, 10) || 10)));
      report('error', t.serverSays(answer.status, typeof json.error === 'string' ? json.error : '?'));
    }, function() {
      report('error', t.unreachable);
    });
  },
  // Asks after a run until the server has verified or rejected it, for at
  // most two minutes (a busy server may take longer: the board shows it then).
  follow: function(id, report) {
    var world = this, t = this.text();
    var deadline = performance.now() + 120000;
    report('queued', t.queued, { id: id });
    return new Promise(function(done) {
      var ask = function() {
        world.request('runs/' + encodeURIComponent(id), {}, 15).then(function(answer) {
          var run = answer.json || {};
          if (answer.status === 200 && run.status === 'verified') return done(report('verified', t.verified(run.place), run));
          if (answer.status === 200 && run.status === 'rejected') return done(report('rejected', t.rejected(run.reason || '?'), run));
          if (answer.status !== 200) return done(report('error', t.serverSays(answer.status, run.error || '?')));
          if (performance.now() > deadline) return done(report('error', t.stillQueued));
          setTimeout(ask, 700);
        }, function() {
          done(report('error', t.unreachable));
        });
      };
      setTimeout(ask, 300);
    });
  },

  // ---- The page's part ----

  // Keys typed into the page's own boxes are the player's text, not the
  // game's input: they stop at the window before the game's listeners
  // (registered later, in the same phase) see them.
  guardKeys: function() {
    ['keydown', 'keyup', 'keypress'].forEach(function(type) {
      window.addEventListener(type, function(event) {
        var target = event.target;
        if (target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA')) event.stopImmediatePropagation();
      }, true);
    });
  },

  element: function(tag, attributes, text) {
    var node = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function(k) { node.setAttribute(k, attributes[k]); });
    if (text !== undefined) node.textContent = text;
    return node;
  },
  // The bar under the picture: a link to the board, and after a game over the
  // box that sends it.
  build: function() {
    var t = this.text(), world = this;
    var style = this.element('style', {}, [
      '#world { flex: 0 0 100%; display: flex; flex-wrap: wrap; align-items: center; justify-content: center;',
      '  gap: 0.3em 0.8em; padding-bottom: 0.2em; }',
      '#world a { color: #9cf; }',
      '#world-send[hidden] { display: none; }',
      '#world-send { display: flex; flex-wrap: wrap; align-items: center; gap: 0.4em; }',
      '#world-name { width: 12em; font: inherit; background: #111; color: #eee; border: 1px solid #666; padding: 0.15em 0.3em; }',
      '#world button { font: inherit; }',
      '#world-status { opacity: 0.9; }',
      '#world-status.verified { color: #8f8; } #world-status.rejected, #world-status.error { color: #f99; }'
    ].join('\n'));
    document.head.appendChild(style);
    var bar = this.element('div', { id: 'world' });
    var send = this.element('form', { id: 'world-send', hidden: '' });
    send.appendChild(this.element('span', { id: 'world-caption' }, t.send));
    var name = this.element('input', { id: 'world-name', type: 'text', maxlength: '40', autocomplete: 'nickname',
                                       'aria-label': t.name, placeholder: t.name });
    try { name.value = localStorage.getItem(this.nameKey) || ''; } catch (e) {}
    send.appendChild(name);
    var button = this.element('button', { id: 'world-button', type: 'submit' }, t.sendButton);
    send.appendChild(button);
    bar.appendChild(send);
    bar.appendChild(this.element('span', { id: 'world-status', role: 'status' }));
    var board = this.element('a', { id: 'world-board', href: '/', target: '_blank', rel: 'noopener' }, t.board);
    bar.appendChild(board);
    // The first line of the help under the picture, whose measured height
    // the picture already leaves room for (on a phone's layout too).
    var help = document.getElementById('help');
    help.insertBefore(bar, help.firstChild);
    send.addEventListener('submit', function(event) {
      event.preventDefault();
      world.sendLast(name.value);
    });
    this.bar = bar;
    this.form = send;
    this.nameBox = name;
    this.button = button;
    this.status = bar.querySelector('#world-status');
  },
  show: function(kind, text) {
    if (!this.status) return;
    this.status.textContent = text;
    this.status.className = kind;
  },
  sendLast: function(name) {
    var world = this, replay = this.lastReplay;
    if (!replay || this.sending) return;
    name = name.trim();
    try { localStorage.setItem(this.nameKey, name); } catch (e) {}
    this.sending = true;
    this.button.disabled = true;
    var last = null;
    return this.send(name, replay, function(kind, text) {
      last = { kind: kind, text: text };
      world.show(kind, text);
    }).then(function() {
      world.sending = false;
      // Taken by the server (verified, rejected, or still in its queue): the
      // same game is not offered again. A refused name, a busy server or a
      // network error leaves it to send again.
      var taken = last.kind === 'verified' || last.kind === 'rejected' || last.text === world.text().stillQueued;
      world.button.disabled = taken;
      if (taken) replay.sent = true;
      if (Module.onWorldSent) Module.onWorldSent(last.kind, last.text);
    });
  },
  // The game kept the recording of a game that just ended.
  replayKept: function(path) {
    var text;
    try { text = new TextDecoder().decode(FS.readFile(path)); } catch (e) { return; }
    var fields = this.header(text);
    var score = parseInt(fields.score, 10), stage = parseInt(fields.stage, 10);
    if (!(score >= 0) || !(stage >= 0)) return;
    this.lastReplay = { path: path, script: text, score: score, stage: stage };
    if (this.served !== true || !this.form) return;
    this.form.hidden = false;
    this.button.disabled = false;
    this.show('', '');
  },

  // ?watch=ID: the run's recording, fetched before the game starts, played
  // by the game's --watch.
  watchId: function() {
    var id = new URLSearchParams(location.search).get('watch');
    return id !== null && /^[0-9a-f]{1,64}$/i.test(id) ? id : null;
  },
  prepareWatch: function(id) {
    var world = this, t = this.text();
    Module.arguments = ['--watch', '/watch.txt'];
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function() {
      addRunDependency('qz-watch');
      world.request('runs/' + id + '/script', {}, 30).then(function(answer) {
        if (answer.status !== 200)
          throw new Error(answer.json && answer.json.error || answer.status);
        FS.writeFile('/watch.txt', answer.text);
        removeRunDependency('qz-watch');
      }).catch(function(error) {
        Module.qzShowMessage(t.replay, t.watchFailed(id, error.name === 'AbortError' ? t.unreachable : error.message));
      });
    });
  },
  start: function() {
    var world = this;
    var id = this.watchId();
    if (id !== null) {
      this.prepareWatch(id);
      // The end of a replay is no game of the player's to start again.
      var ended = Module.onEnded;
      Module.onEnded = function(code) {
        if (ended) ended(code);
        var box = document.getElementById('message');
        if (!box) return;
        box.textContent = world.text().watchEnded + '\n';
        box.appendChild(world.element('a', { href: location.pathname, id: 'play-link' }, world.text().playLink));
        box.style.display = 'flex';
      };
    }
    this.guardKeys();
    var ready = function() {
      world.probe().then(function(served) {
        if (!served) return;
        world.build();
        if (world.lastReplay) world.replayKept(world.lastReplay.path);
      });
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
    else ready();
  }
};

// The game calls this after it has written a finished game's recording (a
// watched run is no game of the player's and is never kept).
Module.quilzoldReplayKept = function(path) {
  Module.qzWorld.replayKept(path);
  if (Module.onReplayKept) Module.onReplayKept(path);
};
Module.qzWorld.start();
