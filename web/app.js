// zorweb's page: the shared page (page.js) on a WebSocket to the server,
// which runs the program on a pseudo-terminal. The program's bytes go to the
// terminal as they came; keys go back as text frames.
(function () {
  'use strict';

  var socket = null;
  var ended = false;

  function send(data) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(data);
  }

  var page = window.ZorPage.create({ onData: send, onRestart: connect });
  var term = page.term;

  function connect() {
    ended = false;
    page.hideRestart();
    term.reset();
    page.setStatus('Conectando...');
    var url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws';
    var ws = new WebSocket(url);
    ws.binaryType = 'arraybuffer';
    var opened = false;
    socket = ws;
    ws.onopen = function () {
      opened = true;
      page.setStatus('Conectado');
      term.focus();
    };
    ws.onmessage = function (event) {
      if (typeof event.data === 'string') {
        var message = null;
        try { message = JSON.parse(event.data); } catch (e) { return; }
        if (message && typeof message.exit === 'number') {
          ended = true;
          page.setStatus('Encerrado (codigo ' + message.exit + ')');
          page.offerRestart('Iniciar novamente');
        } else if (message && typeof message.wait === 'number') {
          // Too many wrong passwords of late: no session until the wait is over.
          ended = true;
          page.setStatus('Muitas senhas incorretas: aguarde ' + message.wait + ' s');
          page.offerRestart('Reconectar');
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
        page.setStatus('Ocupado: tente mais tarde');
      } else {
        page.setStatus('Conexao perdida');
      }
      page.offerRestart('Reconectar');
    };
  }

  if (document.body.getAttribute('data-busy') === '1') {
    page.setStatus('Ocupado: tente mais tarde');
    page.offerRestart('Reconectar');
  } else {
    connect();
  }
})();
