// Full screen through the browser: a button in the page's help and F4 (the
// game's own key for it) ask the browser for the whole screen, and leave it
// again. The page owns the full screen: the game never sees F4 here, so
// leaving it by the browser's own means (its Escape, a gesture) changes
// nothing in the game, which goes on. While the page is in full screen,
// Escape only leaves it (browsers keep that key for it), so it never quits
// or pauses the game on the way. Loaded in the page's head: these keys are
// taken before the game's own listeners see them.
(function() {
  var texts = { ja: { button: '全画面', leave: '全画面を終了' }, en: { button: 'full screen', leave: 'leave full screen' } };

  function element() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  var enabled = !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);

  function enter() {
    var root = document.documentElement;
    var request = root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' }) :
      root.webkitRequestFullscreen ? root.webkitRequestFullscreen() : null;
    Promise.resolve(request).then(function() {
      // A phone turns to the game's landscape where the browser lets it.
      if (document.body.classList.contains('touch') && screen.orientation && screen.orientation.lock)
        screen.orientation.lock('landscape').catch(function() {});
    }, function() {});
  }
  function leave() {
    if (document.exitFullscreen) document.exitFullscreen().catch(function() {});
    else if (document.webkitExitFullscreen) document.webkitExitFullscreen();
  }
  function toggle() {
    if (element()) leave();
    else enter();
  }

  window.addEventListener('keydown', function(event) {
    var f4 = event.code === 'F4' && !event.altKey;
    var escapeInFullScreen = event.code === 'Escape' && element();
    if (!f4 && !escapeInFullScreen) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.repeat) return;
    if (f4) toggle();
    else leave();
  }, true);
  window.addEventListener('keyup', function(event) {
    if (event.code === 'F4' && !event.altKey) event.stopImmediatePropagation();
  }, true);

  window.qzFullscreen = {
    enabled: enabled,
    isOn: function() { return !!element(); },
    // A button at the end of the help (none where the browser has no full
    // screen for pages, as on some phones: installing the page gives one).
    setUp: function(language, help) {
      if (!enabled) return;
      var span = document.createElement('span');
      var button = document.createElement('button');
      button.id = 'fullscreen';
      button.type = 'button';
      var label = function() {
        button.textContent = element() ? texts[language].leave : texts[language].button;
      };
      label();
      button.addEventListener('click', function() {
        toggle();
        // The keys go to the game again, not to the button.
        var canvas = document.getElementById('canvas');
        if (canvas) canvas.focus();
      });
      document.addEventListener('fullscreenchange', label);
      document.addEventListener('webkitfullscreenchange', label);
      span.appendChild(button);
      help.appendChild(span);
    }
  };
})();
