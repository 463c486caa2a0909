'use strict';
// The show from the page: one WebSocket, state in (the fields that changed),
// commands out. A front-panel key is held while the finger or the mouse is
// down: the press is repeated so that the program lets go of a key whose page
// has gone quiet, and let go at once when the page is hidden or the
// connection drops.
(function () {
  const texts = {
    connected: '{{Подключено}}',
    lost: '{{Нет связи с программой…}}',
    start: '{{Пуск}}',
    stop: '{{Стоп}}',
    ms: '{{%1 мс}}'
  };
  const keyRepeatMs = 250;
  const beatLitMs = 150;

  const connection = document.getElementById('connection');
  const lamps = Array.from(document.querySelectorAll('.lamp'));
  const indicators = Array.from(document.querySelectorAll('.indicator'));
  const effect = document.getElementById('effect');
  const delay = document.getElementById('delay');
  const delayShown = document.getElementById('delayShown');
  const reverse = document.getElementById('reverse');
  const random = document.getElementById('random');
  const sound = document.getElementById('sound');
  const beat = document.getElementById('beat');
  const running = document.getElementById('running');

  let socket = null;
  let shown = {};
  let heldKey = null;
  let heldButton = null;
  let repeatTimer = null;
  let beatTimer = null;
  let failedOpens = 0;

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN)
      socket.send(JSON.stringify(message));
  }

  function showDelay(ticks) {
    delayShown.textContent = texts.ms.replace('%1', String((ticks + 1) * 10));
  }

  function show(state) {
    if ('lamps' in state)
      lamps.forEach(function (lamp) { lamp.classList.toggle('on', (state.lamps >> lamp.dataset.bit) & 1); });
    if ('indicators' in state)
      indicators.forEach(function (lamp) {
        lamp.classList.toggle('on', (state.indicators >> lamp.dataset.bit) & 1);
      });
    if ('effects' in state) {
      effect.replaceChildren();
      state.effects.forEach(function (name, index) {
        const option = document.createElement('option');
        option.value = String(index);
        option.textContent = name;
        effect.appendChild(option);
      });
      effect.value = String(shown.effect === undefined ? 0 : shown.effect);
    }
    if ('effect' in state)
      effect.value = String(state.effect);
    if ('delay' in state && document.activeElement !== delay) {
      delay.value = String(state.delay);
      showDelay(state.delay);
    }
    if ('reverse' in state)
      reverse.checked = state.reverse;
    if ('random' in state)
      random.checked = state.random;
    if ('sound' in state)
      sound.checked = state.sound;
    if ('running' in state) {
      running.textContent = state.running ? texts.stop : texts.start;
      running.classList.toggle('stop', state.running);
    }
    if ('beats' in state && shown.beats !== undefined && state.beats !== shown.beats) {
      beat.classList.add('on');
      clearTimeout(beatTimer);
      beatTimer = setTimeout(function () { beat.classList.remove('on'); }, beatLitMs);
    }
    Object.assign(shown, state);
  }

  function releaseKey() {
    if (heldKey === null)
      return;
    send({ key: heldKey, down: false });
    heldButton.classList.remove('down');
    clearInterval(repeatTimer);
    heldKey = null;
    heldButton = null;
  }

  function pressKey(button) {
    releaseKey();
    heldKey = button.dataset.key;
    heldButton = button;
    button.classList.add('down');
    send({ key: heldKey, down: true });
    repeatTimer = setInterval(function () { send({ key: heldKey, down: true }); }, keyRepeatMs);
  }

  document.querySelectorAll('.key').forEach(function (button) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      pressKey(button);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
      button.addEventListener(end, releaseKey);
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    button.addEventListener('keydown', function (event) {
      if ((event.key === ' ' || event.key === 'Enter') && !event.repeat && heldKey === null) {
        event.preventDefault();
        pressKey(button);
      }
    });
    button.addEventListener('keyup', releaseKey);
  });

  document.addEventListener('visibilitychange', function () {
    if (document.hidden)
      releaseKey();
    else if (socket === null)
      connect();
  });
  window.addEventListener('pagehide', releaseKey);
  window.addEventListener('blur', releaseKey);

  effect.addEventListener('change', function () { send({ set: 'effect', value: Number(effect.value) }); });
  delay.addEventListener('input', function () {
    showDelay(Number(delay.value));
    send({ set: 'delay', value: Number(delay.value) });
  });
  delay.addEventListener('change', function () { delay.blur(); });
  reverse.addEventListener('change', function () { send({ set: 'reverse', value: reverse.checked }); });
  random.addEventListener('change', function () { send({ set: 'random', value: random.checked }); });
  sound.addEventListener('change', function () { send({ set: 'sound', value: sound.checked }); });
  running.addEventListener('click', function () { send({ set: 'running', value: !shown.running }); });

  // A page whose device was forgotten goes back to pairing.
  async function stillPaired() {
    try {
      const answer = await fetch('/session', { credentials: 'same-origin', cache: 'no-store' });
      return answer.status !== 401;
    } catch (e) {
      return true;
    }
  }

  function connect() {
    socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
    let opened = false;
    socket.addEventListener('open', function () {
      opened = true;
      failedOpens = 0;
      shown = {};
      connection.textContent = texts.connected;
      connection.classList.remove('lost');
    });
    socket.addEventListener('message', function (event) {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      if (message.t === 'state')
        show(message);
    });
    socket.addEventListener('close', async function () {
      releaseKey();
      socket = null;
      connection.textContent = texts.lost;
      connection.classList.add('lost');
      if (!opened && ++failedOpens >= 2 && !(await stillPaired())) {
        location.replace('/');
        return;
      }
      if (!document.hidden)
        setTimeout(function () { if (socket === null) connect(); }, 1000);
    });
  }

  connect();
})();
