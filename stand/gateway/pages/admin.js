// Reads the session token from the "#token=" fragment, which never reaches the server,
// and drops the fragment from the address bar and history at once.
'use strict';
(async () => {
  const status = document.getElementById('status');
  const params = new URLSearchParams(location.hash.slice(1));
  const token = params.get('token') || '';
  history.replaceState(null, '', location.pathname);
  const fail = (text) => {
    status.textContent = text;
    status.className = 'error';
  };
  if (!token) {
    fail('Нет токена: откройте админку из приложения.');
    return;
  }
  let answer;
  try {
    answer = await fetch('/admin/api/users', { headers: { Authorization: `Bearer ${token}` } });
  } catch (error) {
    fail(String(error));
    return;
  }
  const body = await answer.json().catch(() => ({}));
  if (!answer.ok) {
    fail(body.message || `HTTP ${answer.status}`);
    return;
  }
  status.textContent = `Аккаунтов: ${body.users.length}`;
  const rows = document.querySelector('#users tbody');
  for (const user of body.users) {
    const windows = user.windows.map((w) => `${w.id}: ${Math.round(w.left_pct)}%`).join(' · ');
    const freeDay = user.free_day.active ? 'активен' : user.free_day.available ? 'доступен' : 'использован';
    const cells = [user.email, user.plan, user.is_admin ? 'да' : '', windows, freeDay, user.agent_bound ? 'привязан' : ''];
    const tr = document.createElement('tr');
    for (const text of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    rows.append(tr);
  }
  document.getElementById('users').hidden = false;
})();
