// The page on a touch screen: on-screen controls beside or under the picture
// (never over it) that hold the game's keys, taps on the picture (the title's
// menu, and button 1 elsewhere; web_touch.cpp presses the keys a frame at a
// time), and the help in words for fingers. Loaded in the page's head, before
// the game; qzTouch.setUp() runs once the page's elements exist.
(function() {
  // The controls, numbered as web_touch.cpp takes them.
  var kControls = { left: 0, right: 1, up: 2, down: 3, fire: 4, pause: 5 };
  var texts = {
    ja: { help: [['◀', '▶', '移動'], ['●', '投げる・決定'], ['▲', '▼', 'メニューの選択'], ['❚❚', 'ポーズ'],
                 ['メニューは項目をタップ、もう一度タップで決定'], ['画面のタップで先へ進みます']],
          labels: { left: '左', right: '右', up: '上', down: '下', fire: '投げる・決定', pause: 'ポーズ' } },
    en: { help: [['◀', '▶', 'move'], ['●', 'throw / choose'], ['▲', '▼', 'menus'], ['❚❚', 'pause'],
                 ['menus: tap an item, tap it again to choose'], ['tap the picture to go on']],
          labels: { left: 'left', right: 'right', up: 'up', down: 'down', fire: 'throw / choose', pause: 'pause' } }
  };
  var glyphs = { left: '◀', right: '▶', up: '▲', down: '▼', fire: '●', pause: '❚❚' };
  // Where each control sits: the left panel holds the directions, the right
  // one the buttons (at the picture's sides in landscape, under it in portrait).
  var panels = { 'touch-left': [['up', 'down'], ['left', 'right']], 'touch-right': [['pause'], ['fire']] };

  var params = new URLSearchParams(location.search);
  // ?touch shows the controls on any screen, ?touch=0 on none.
  var wanted = params.has('touch') ? params.get('touch') !== '0' :
    (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window ||
    (window.matchMedia && matchMedia('(any-pointer: coarse)').matches);

  var held = {};     // control name -> true while a finger is on it
  var canvas = null;

  // The game takes touches once it runs (its functions exist then).
  function gameTakes(name) {
    return typeof Module !== 'undefined' && Module.qzFrame >= 1 && typeof Module[name] === 'function';
  }

  function sendControl(name, down) {
    if (gameTakes('_qz_touch_control')) Module._qz_touch_control(kControls[name], down ? 1 : 0);
    var button = document.querySelector('[data-control="' + name + '"]');
    if (button) button.classList.toggle('held', down);
  }

  // Every finger on the page decides what is held: a finger slid from one
  // control to the next lets go of the first and holds the second.
  function updateHeld(touches) {
    var now = {};
    for (var i = 0; i < touches.length; ++i) {
      var at = document.elementFromPoint(touches[i].clientX, touches[i].clientY);
      var control = at && at.closest ? at.closest('[data-control]') : null;
      if (control) now[control.getAttribute('data-control')] = true;
    }
    Object.keys(kControls).forEach(function(name) {
      if (!!now[name] !== !!held[name]) sendControl(name, !!now[name]);
    });
    held = now;
  }

  function letGoOfAll() {
    Object.keys(held).forEach(function(name) { sendControl(name, false); });
    held = {};
  }

  // A tap on the picture, in the 640x480 frame's pixels (the canvas is shown
  // scaled, its aspect kept).
  function tap(touch) {
    if (!gameTakes('_qz_touch_tap')) return;
    var r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    var x = Math.floor((touch.clientX - r.left) * 640 / r.width);
    var y = Math.floor((touch.clientY - r.top) * 480 / r.height);
    if (x >= 0 && x < 640 && y >= 0 && y < 480) Module._qz_touch_tap(x, y);
  }

  function onTouch(event) {
    var onControls = event.target.closest && event.target.closest('.touch-panel');
    var onPicture = event.target === canvas;
    if (event.type === 'touchstart' && onPicture)
      for (var i = 0; i < event.changedTouches.length; ++i) tap(event.changedTouches[i]);
    updateHeld(event.touches);
    // Sound may start only from a finger lifted (a browser's rule).
    if (event.type === 'touchend' && typeof Module !== 'undefined' && Module.qzAudio) Module.qzAudio.resume();
    // No scrolling, zooming or mouse clicks made up from the touches; the
    // page's own buttons (full screen) keep their clicks.
    if ((onControls || onPicture) && event.cancelable) event.preventDefault();
  }

  function buildPanels(labels) {
    var stage = document.getElementById('stage');
    Object.keys(panels).forEach(function(id) {
      var panel = document.createElement('div');
      panel.id = id;
      panel.className = 'touch-panel';
      panels[id].forEach(function(row) {
        var line = document.createElement('div');
        line.className = 'touch-row';
        row.forEach(function(name) {
          var button = document.createElement('div');
          button.className = 'touch-button touch-' + name;
          button.setAttribute('data-control', name);
          button.setAttribute('role', 'button');
          button.setAttribute('aria-label', labels[name]);
          button.textContent = glyphs[name];
          line.appendChild(button);
        });
        panel.appendChild(line);
      });
      document.body.insertBefore(panel, id === 'touch-left' ? stage : stage.nextSibling);
    });
  }

  window.qzTouch = {
    wanted: wanted,
    // The help's items on a touch screen, in the page's language.
    help: function(language) { return texts[language].help; },
    setUp: function(language) {
      if (!wanted) return;
      canvas = document.getElementById('canvas');
      document.body.classList.add('touch');
      buildPanels(texts[language].labels);
      ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
        document.addEventListener(type, onTouch, { passive: false });
      });
      window.addEventListener('blur', letGoOfAll);
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'hidden') letGoOfAll();
      });
    }
  };
})();
