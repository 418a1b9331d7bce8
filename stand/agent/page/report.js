// Reports what the page shows to the agent server (GET /__report gives the latest), so that
// tests of a real desktop window can check the page without driving its web engine.
// Sent after load and, debounced, after every change of the document. It only reads the DOM.
'use strict';
(() => {
  const BRAND_SLOTS = ['sidebar.brand.mark', 'sidebar.brand.name', 'conversation.hero.brand.mark'];
  const DEBOUNCE_MS = 150;
  const pageId = Math.random().toString(36).slice(2);
  let timer = 0;
  let sequence = 0;

  const shown = (el) => {
    if (!el || !el.isConnected) return false;
    const style = getComputedStyle(el);
    const rect = el.getBoundingClientRect();
    return style.display !== 'none' && style.visibility !== 'hidden' && rect.width > 0 && rect.height > 0;
  };
  const rectOf = (el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
  };
  const isHolder = (el) => !!el && el.getAttribute('data-zelvora') === '1';

  function slotFacts(name) {
    const elements = [...document.querySelectorAll(`[data-slot="${name}"]`)];
    return elements.map((el) => {
      let holders = 0;
      for (let next = el.nextElementSibling; isHolder(next); next = next.nextElementSibling) holders += 1;
      const holder = isHolder(el.nextElementSibling) ? el.nextElementSibling : null;
      return {
        display: getComputedStyle(el).display,
        visibility: getComputedStyle(el).visibility,
        holders,
        holder_content: holder ? (holder.querySelector('img') ? 'img' : holder.textContent) : null,
        holder_size: holder ? rectOf(holder.firstElementChild || holder) : null,
        holder_shown: holder ? shown(holder) : false,
      };
    });
  }

  function rowFacts() {
    const rows = document.querySelectorAll('[data-zelvora-account]');
    const row = rows[0];
    if (!row) return { count: 0 };
    const text = (selector) => row.querySelector(selector)?.textContent ?? null;
    return {
      count: rows.length,
      compact: row.getAttribute('data-compact'),
      open: row.getAttribute('data-open'),
      sig: row.getAttribute('data-sig'),
      title: row.getAttribute('title'),
      avatar: row.querySelector('.zel-avatar')?.getAttribute('data-initial') ?? null,
      email: text('.zel-email'),
      usage: text('.zel-usage'),
      dot: !!row.querySelector('.zel-dot'),
      parent_id: row.parentElement?.id || null,
      after_id: row.previousElementSibling?.id || null,
      shown: shown(row),
      rect: rectOf(row),
    };
  }

  function facts() {
    const column = document.querySelector('[data-slot="sidebar"]')?.parentElement;
    const login = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Войти');
    const previews = [...document.querySelectorAll('.badge')];
    const icon = document.querySelector('link[rel="icon"]');
    return {
      page_id: pageId,
      sequence: ++sequence,
      url: location.href,
      title: document.title,
      icon_href: icon ? icon.href : null,
      icon_links: document.querySelectorAll('link[rel="icon"]').length,
      viewport: { width: innerWidth, height: innerHeight },
      slots: Object.fromEntries(BRAND_SLOTS.map((name) => [name, slotFacts(name)])),
      login_button: login ? { shown: shown(login), display: getComputedStyle(login).display } : null,
      preview_labels: previews.map((el) => ({ text: el.textContent.trim(), shown: shown(el) })),
      sidebar: column
        ? { width: Math.round(column.getBoundingClientRect().width), collapsed: column.classList.contains('collapsed') }
        : null,
      account_row: rowFacts(),
      account_style: !!document.getElementById('zelvora-account-style'),
      flat: !!document.getElementById('zelvora-flat'),
    };
  }

  function report() {
    timer = 0;
    let body;
    try {
      body = JSON.stringify(facts());
    } catch {
      return;
    }
    fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body })
      .catch(() => {});
  }

  function soon() {
    clearTimeout(timer);
    timer = setTimeout(report, DEBOUNCE_MS);
  }

  new MutationObserver(soon).observe(document.documentElement, {
    childList: true,
    subtree: true,
    characterData: true,
    attributes: true,
    attributeFilter: ['style', 'class', 'href', 'data-sig', 'data-open', 'data-compact', 'title'],
  });
  addEventListener('transitionend', soon);
  addEventListener('resize', soon);
  addEventListener('load', soon);
  soon();
})();
