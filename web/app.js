// The page of zorweb: one 80x25 terminal on a WebSocket to the server, which
// runs the program on a pseudo-terminal. The program's bytes go to the
// terminal as they came; keys go back as text frames.
(function () {
  'use strict';

  var COLS = 80, ROWS = 25;

  // The sixteen DOS colours, in the order the terminal's theme names them.
  var theme = {
    background: '#000000', foreground: '#AAAAAA', cursor: '#AAAAAA', cursorAccent: '#000000',
    black: '#000000', red: '#AA0000', green: '#00AA00', yellow: '#AA5500',
    blue: '#0000AA', magenta: '#AA00AA', cyan: '#00AAAA', white: '#AAAAAA',
    brightBlack: '#555555', brightRed: '#FF5555', brightGreen: '#55FF55', brightYellow: '#FFFF55',
    brightBlue: '#5555FF', brightMagenta: '#FF55FF', brightCyan: '#55FFFF', brightWhite: '#FFFFFF'
  };

  // What each key of the key bar sends, as an xterm-256color terminal does.
  var KEYS = {
    Escape: '\x1b', Enter: '\r', Up: '\x1b[A', Down: '\x1b[B', Right: '\x1b[C', Left: '\x1b[D',
    PageUp: '\x1b[5~', PageDown: '\x1b[6~', Backspace: '\x7f',
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~'
  };

  var screenEl = document.getElementById('screen');
  var stageEl = document.getElementById('stage');
  var statusEl = document.getElementById('status');
  var restartEl = document.getElementById('restart');
  var keysEl = document.getElementById('keys');
  var toggleEl = document.getElementById('keybar-toggle');
  var keyboardEl = document.getElementById('keyboard');

  var term = new Terminal({
    cols: COLS, rows: ROWS, scrollback: 0, theme: theme, customGlyphs: true,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16, lineHeight: 1, letterSpacing: 0, cursorBlink: false,
    drawBoldTextInBrightColors: true, minimumContrastRatio: 1, allowTransparency: false
  });
  window.zorTerminal = term;
  term.open(screenEl);
  // The canvas renderer draws box and block characters itself, so frames
  // join without gaps; without it the terminal falls back to the DOM one.
  try {
    if (window.CanvasAddon) term.loadAddon(new window.CanvasAddon.CanvasAddon());
  } catch (e) { /* the DOM renderer stays */ }

  // The largest font size at which the whole 80x25 screen fits the stage.
  function fit() {
    var width = stageEl.clientWidth, height = stageEl.clientHeight;
    if (!width || !height) return;
    var probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font-size:100px;line-height:1';
    probe.style.fontFamily = term.options.fontFamily;
    probe.textContent = 'MMMMMMMMMM';
    document.body.appendChild(probe);
    var charWidth = probe.getBoundingClientRect().width / 10 / 100;
    var lineHeight = probe.getBoundingClientRect().height / 100;
    document.body.removeChild(probe);
    if (!(charWidth > 0) || !(lineHeight > 0)) { charWidth = 0.6; lineHeight = 1.2; }
    var size = Math.floor(Math.min(width / (COLS * charWidth), height / (ROWS * lineHeight)));
    size = Math.max(4, size);
    term.options.fontSize = size;
    // Cells are whole pixels: step down while the drawn screen overflows.
    for (var i = 0; i < 12 && size > 4; i++) {
      var drawn = screenEl.querySelector('.xterm-screen');
      if (!drawn || (drawn.offsetWidth <= width && drawn.offsetHeight <= height)) break;
      size -= 1;
      term.options.fontSize = size;
    }
  }
  var fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    window.requestAnimationFrame(function () { fitPending = false; fit(); });
  }
  window.addEventListener('resize', fitSoon);
  window.addEventListener('orientationchange', fitSoon);
  if (window.ResizeObserver) new ResizeObserver(fitSoon).observe(stageEl);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(fitSoon);
  fit();

  var socket = null;
  var ended = false;

  function setStatus(text) { statusEl.textContent = text; }

  function offerRestart(label) {
    restartEl.textContent = label;
    restartEl.hidden = false;
  }

  function send(data) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(data);
  }

  function connect() {
    ended = false;
    restartEl.hidden = true;
    term.reset();
    setStatus('Conectando...');
    var url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws';
    var ws = new WebSocket(url);
    ws.binaryType = 'arraybuffer';
    var opened = false;
    socket = ws;
    ws.onopen = function () {
      opened = true;
      setStatus('Conectado');
      term.focus();
    };
    ws.onmessage = function (event) {
      if (typeof event.data === 'string') {
        var message = null;
        try { message = JSON.parse(event.data); } catch (e) { return; }
        if (message && typeof message.exit === 'number') {
          ended = true;
          setStatus('Encerrado (codigo ' + message.exit + ')');
          offerRestart('Iniciar novamente');
        } else if (message && typeof message.wait === 'number') {
          // Too many wrong passwords of late: no session until the wait is over.
          ended = true;
          setStatus('Muitas senhas incorretas: aguarde ' + message.wait + ' s');
          offerRestart('Reconectar');
        }
        return;
      }
      term.write(new Uint8Array(event.data));
    };
    ws.onclose = function () {
      if (socket !== ws) return;
      socket = null;
      if (ended) return;
      if (!opened) {
        // Refused before the session began: the server is full, or this
        // address started too many sessions of late.
        setStatus('Ocupado: tente mais tarde');
      } else {
        setStatus('Conexao perdida');
      }
      offerRestart('Reconectar');
    };
  }

  term.onData(function (data) { send(data); });

  // The key bar. Buttons keep the focus where it was, so a tap on a phone
  // does not raise its keyboard.
  Array.prototype.forEach.call(keysEl.querySelectorAll('button[data-key]'), function (button) {
    button.addEventListener('mousedown', function (event) { event.preventDefault(); });
    button.addEventListener('click', function () {
      var sequence = KEYS[button.getAttribute('data-key')];
      if (sequence) send(sequence);
    });
  });
  // The phone's own keyboard, for digits and letters: the terminal's hidden
  // input takes the focus and sends what is typed into it.
  keyboardEl.addEventListener('mousedown', function (event) { event.preventDefault(); });
  keyboardEl.addEventListener('click', function () { term.focus(); });

  function showKeyBar(shown) {
    keysEl.hidden = !shown;
    toggleEl.setAttribute('aria-expanded', shown ? 'true' : 'false');
    fitSoon();
  }
  toggleEl.addEventListener('click', function () { showKeyBar(keysEl.hidden); });
  var touch = ('ontouchstart' in window) || (navigator.maxTouchPoints > 0) ||
      (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  showKeyBar(!!touch);

  restartEl.addEventListener('click', function () { connect(); });

  if (document.body.getAttribute('data-busy') === '1') {
    setStatus('Ocupado: tente mais tarde');
    offerRestart('Reconectar');
  } else {
    connect();
  }
})();
