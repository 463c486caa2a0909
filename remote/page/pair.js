'use strict';
// Pairing: the code typed in, or carried in the address's fragment (the QR
// code's link), which never goes to the server in a request of its own.
(function () {
  const texts = {
    wrong: '{{Неверный или устаревший код.}}',
    wait: '{{Слишком много неверных попыток: подождите %1 с.}}',
    failed: '{{Нет связи с программой.}}'
  };
  const form = document.getElementById('pairForm');
  const input = document.getElementById('code');
  const message = document.getElementById('pairMessage');

  async function pair(code) {
    message.textContent = '';
    let answer;
    try {
      answer = await fetch('/pair', {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: 'code=' + encodeURIComponent(code),
        credentials: 'same-origin'
      });
    } catch (e) {
      message.textContent = texts.failed;
      return;
    }
    if (answer.ok) {
      // The code is used up: it leaves the address and the history.
      history.replaceState(null, '', '/');
      location.replace('/');
      return;
    }
    if (answer.status === 429)
      message.textContent = texts.wait.replace('%1', answer.headers.get('Retry-After') || '60');
    else
      message.textContent = texts.wrong;
    input.select();
  }

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    pair(input.value.trim());
  });

  const carried = location.hash.replace('#', '');
  if (/^[0-9]{6}$/.test(carried)) {
    input.value = carried;
    history.replaceState(null, '', '/');
    pair(carried);
  }
})();
