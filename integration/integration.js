/*
 * Zelvora frame integration script.
 *
 * The desktop shell runs this file at the start of every document of its window: the shell page
 * and every frame inside it. On the ZNT agent page (port 3080) it replaces the agent's logo and
 * name with Zelvora's, renames a "deepseek" title, hides the agent's own sign-in button and
 * preview labels, points the page icon at the gateway's logo and keeps an account row with a
 * usage ring in the sidebar footer. In every document it listens for the shell page's messages,
 * tells the shell page about presses outside the row (inside frames), offers two hot keys and,
 * on the agent page, works around WebKitGTK leaving a black area after the sidebar animation.
 *
 * Everything lives in one private scope per document: nothing is put on window, so the page's
 * own code can neither call in nor see the state. Every patch selects only what is not patched
 * yet, so a pass that finds everything in place changes no child list and the page comes to rest.
 */
'use strict';
(function () {
  const NAME = 'Zelvora';
  const FONT = "Inter, 'Segoe UI', system-ui, -apple-system, sans-serif";
  const ACCOUNT = 'data-zelvora-account';
  const LOGO = 'http://127.0.0.1:4000/static/logo.png';
  const MARKER = 'data-zelvora';
  const ROW_LABEL = 'Аккаунт и лимиты';
  const ROW_STYLE_ID = 'zelvora-account-style';
  const FLAT_STYLE_ID = 'zelvora-flat';
  const PASS_DELAY_MS = 80;
  const COMPACT_BELOW_PX = 80;
  /** The agent's own sign-in button: left of 320 px, below 400 of the window's 840 px at 1x. */
  const SIGN_IN_LEFT_BELOW_PX = 320;
  const SIGN_IN_TOP_ABOVE_PX = 400;
  const SIGN_IN_TOP_SHARE = 400 / 840;
  const RING_CIRCUMFERENCE = 2 * Math.PI * 6;
  const FLAT_KEYS = ['B', 'b', 'и', 'И'];
  const PANEL_KEYS = ['L', 'l', 'л', 'Л'];
  const PREVIEW_TEXTS = ['Предварительный просмотр', 'Preview'];
  const LONGEST_PREVIEW = Math.max(...PREVIEW_TEXTS.map((text) => text.length));
  const TEXT_NODES = NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION;
  const SIDEBAR = '[data-slot="sidebar"]';
  const FOOTER_ACTION = '[data-slot="sidebar.footer.action"]';
  const ROW = `[${ACCOUNT}]`;
  const PAGE_FIELDS = 'textarea, input';
  const TABBABLE = 'a[href], button, input, select, textarea, iframe, [tabindex], [contenteditable="true"]';
  // Fields whose text is kept for a restart; never a password.
  const KEPT_INPUT_TYPES = ['', 'text', 'email', 'search', 'url', 'tel', 'number'];
  const DRAFT_KEY = `zelvora-draft:${location.pathname}`;
  const READER_RESTART = '#restarted-for-reader';
  /** A page may empty its field only once its message has gone: it is read again this late. */
  const DRAFT_RECHECK_MS = 1000;
  const DRAFT_TURNS = ['zelvora-profile', 'zelvora-focus-page'];
  const RESTART_SENTENCE = 'Страница перезапущена для программы чтения с экрана.';
  const ICON = 'link[rel="icon"]';
  // Fields that take typed text, each renewed when it loses the focus.
  const TEXT_INPUT_TYPES = ['text', 'email', 'search', 'url', 'tel', 'number', 'password'];
  const LIVE_REGIONS = '[aria-live="polite"], [aria-live="assertive"], [role="log"], [role="status"], [role="alert"]';
  /** Quiet this long after its last change, a region's addition is said: a reply streams in. */
  const LIVE_SETTLE_MS = { polite: 700, assertive: 150 };

  /** @type {Array<[string, (size?: number) => string, number | undefined]>} */
  const BRAND_SLOTS = [
    ['sidebar.brand.mark', mark, 24],
    ['sidebar.brand.name', name, undefined],
    ['conversation.hero.brand.mark', mark, 44],
  ];

  /** Everything the pass looks up by attribute: kept on a short list instead of searched for. */
  const WATCHED = BRAND_SLOTS.map(([slot]) => slotSelector(slot)).concat(SIDEBAR, FOOTER_ACTION, ROW).join(',');

  const ROW_RULES = [
    ['[data-zelvora-account]', 'display:flex;align-items:center;gap:7px;width:100%;min-height:32px;padding:6px 9px;border:0;border-radius:12px;background:transparent;color:inherit;font-family:inherit;font-size:14px;font-weight:400;line-height:1.2;cursor:pointer;text-align:left;-webkit-appearance:none;appearance:none'],
    ['[data-zelvora-account]:hover', 'background:rgba(127,127,127,.14)'],
    ['[data-zelvora-account][data-open="1"]', 'background:rgba(127,127,127,.18)'],
    ['[data-zelvora-account] .zel-avatar', 'position:relative;width:18px;height:18px;flex:none;display:inline-flex;align-items:center;justify-content:center;border-radius:50%;background:rgba(127,127,127,.2);box-shadow:inset 0 0 0 1px rgba(127,127,127,.28);font-size:9px;font-weight:700;letter-spacing:.02em;text-transform:uppercase'],
    // The initial is drawn, not written: it is a picture of the address beside it, and text
    // there would come before the address in what the row is read as showing.
    ['[data-zelvora-account] .zel-avatar::before', 'content:attr(data-initial)'],
    ['[data-zelvora-account] .zel-email', 'flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;opacity:.92'],
    ['[data-zelvora-account] .zel-usage', 'flex:none;display:inline-flex;align-items:center;gap:5px;font-size:12px;font-variant-numeric:tabular-nums;opacity:.72'],
    ['[data-zelvora-account] .zel-dot', 'display:none;position:absolute;right:-1px;bottom:-1px;width:7px;height:7px;border-radius:50%;box-shadow:0 0 0 2px rgba(21,21,23,.9)'],
    ['[data-zelvora-account][data-compact="1"]', 'width:36px;min-width:36px;height:36px;min-height:36px;padding:0;gap:0;justify-content:center;border-radius:10px'],
    ['[data-zelvora-account][data-compact="1"] .zel-email,[data-zelvora-account][data-compact="1"] .zel-usage', 'display:none'],
    ['[data-zelvora-account][data-compact="1"] .zel-avatar', 'width:22px;height:22px;font-size:10px'],
    ['[data-zelvora-account][data-compact="1"] .zel-dot', 'display:block'],
  ];

  /** Pending scheduler timeout, 0 when none. */
  let timer = 0;
  /** The layout watcher's observer, once it is installed. */
  /** @type {MutationObserver | null} */
  let layoutWatch = null;
  /** True once the shell page's first account data has come; it is shown at once. */
  let dataCame = false;
  /** True once the shell page has heard that the agent's page is up in its frame. */
  let announced = false;
  /** Rounded width of the sidebar column as the layout watcher last saw it. */
  let last = 0;
  /** Account row state, written only by the message listener. */
  let email = '';
  /** @type {unknown[]} */
  let windows = [];
  /** The lowest share left over `windows`, kept beside them so that a pass need not go through them. */
  /** @type {number | undefined} */
  let lowest;
  let open = false;
  /** What had the focus when the keyboard asked for the panel; it gets the focus back after. */
  /** @type {Element | null} */
  let focusBefore = null;
  /** The first focus to come into this page from outside has come. */
  let entryTaken = false;
  /** The page has the focus: a focus that comes now is a move inside it. */
  let focusInside = false;
  /** A pointer is pressed in this page: the focus it brings goes where the press was. */
  let pressing = false;
  /** The field whose text came back after a restart, until it takes the focus. */
  /** @type {HTMLElement | null} */
  let restoredField = null;
  /** This page keeps drafts once the shell page has told it whether it was restarted. */
  let draftsKept = false;
  /** The field whose text is kept, to see whether the page emptied it. */
  /** @type {HTMLInputElement | HTMLTextAreaElement | null} */
  let draftField = null;
  /** The program restarted this page for a screen reader (the shell page's address says so). */
  let restartedForReader = window.top === window && location.hash === READER_RESTART;
  /**
   * Rows this script made, with the name each came in with; an element of the page's own that
   * carries the row's mark is never replaced.
   * @type {WeakMap<Element, string>}
   */
  const rowNames = new WeakMap();
  /** The live regions observed, and what was added to them since the last post. */
  const liveRegions = new WeakSet();
  const liveObserver = new MutationObserver(onLiveChange);
  const liveAdded = { polite: new Set(), assertive: new Set() };
  const liveTimers = { polite: 0, assertive: 0 };
  /** What the pass knows of the document; see "The document index" below. */
  const index = createIndex();

  // The agent's own marks must never show, not even for the first paint before the first pass.
  attachStyle(createStyle(
    '',
    BRAND_SLOTS.map(([slot]) => slotSelector(slot)).join(',') + '{visibility:hidden!important}',
  ));

  // The row's rules go in before the page's own content: added later, they would make the
  // engine compute the style of the whole page again before its first layout.
  if (onAgentPage()) attachStyle(rowStyle());

  // Ahead of the messages' own listener: a draft is back in its field before the field is focused.
  watchDrafts();
  window.addEventListener('message', onMessage);
  if (window.top !== window) document.addEventListener('pointerdown', onOutsidePress, true);
  document.addEventListener('keydown', onHotKey);
  document.addEventListener('focusin', onFocusIn, true);
  window.addEventListener('blur', onPageLeft);
  document.addEventListener('pointerdown', onPress, true);
  document.addEventListener('pointerup', onPress, true);
  document.addEventListener('pointercancel', onPress, true);
  document.addEventListener('focusout', renewField, true);
  window.addEventListener('keydown', wrapTab);

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start, { once: true });
  } else {
    start();
  }

  // ---- Start-up and scheduling ----

  function start() {
    focusPageAtTop();
    try {
      apply();
    } finally {
      // The observer must exist even if the first pass met something unexpected.
      if (document.body) {
        new MutationObserver(schedule).observe(document.body, { childList: true, subtree: true });
      }
    }
  }

  /** Asks for a pass within 80 ms; requests made meanwhile are absorbed, not postponed. */
  function schedule() {
    if (timer) return;
    timer = setTimeout(() => {
      timer = 0;
      apply();
    }, PASS_DELAY_MS);
  }

  function onAgentPage() {
    return location.port === '3080' || /:3080(\/|$)/.test(location.href);
  }

  /**
   * One patch pass. It reads every size and place it needs before it changes anything: a read
   * after a change makes the engine lay the whole page out again on the spot, which on a long
   * sidebar costs far more than the pass itself.
   */
  function apply() {
    if (!document.body) return;
    if (!onAgentPage()) return;
    index.start();
    const seen = readLayout();
    if (/deepseek/i.test(document.title)) document.title = NAME;
    for (const [slot, html, size] of BRAND_SLOTS) swap(slot, html, size);
    if (seen.signIn) hide(seen.signIn);
    ensureRow(seen.compact);
    announceUp();
    for (const label of seen.previews) hide(label);
    setIcon();
    watchLiveRegions();
    if (!layoutWatch && seen.column) layoutWatch = watchLayout(seen.column, seen.width);
    // The pass's own changes never move the column: the watcher need not measure after them.
    else layoutWatch?.takeRecords();
  }

  /** Everything the pass needs of the layout, read at once before the pass writes. */
  function readLayout() {
    const column = sidebarColumn();
    const width = column ? column.getBoundingClientRect().width : 0;
    return {
      column,
      width,
      // Compact mode: the agent has collapsed its sidebar column.
      compact: !!column && width < COMPACT_BELOW_PX,
      signIn: agentSignIn(),
      previews: lowPreviews(),
    };
  }

  // ---- The document index ----

  /**
   * Everything the pass remembers about the document, so that no pass has to search all of it:
   * the watched elements, the buttons that read "Войти", the preview labels and the icon link the
   * pass set. One observer records the document's changes; `update` reads its records and brings
   * every list up to date at once, dropping whatever has left the document; the questions of the
   * pass (`find`, `signInButtons`, `labels`, `icon`) call it first and answer in document order.
   */
  function createIndex() {
    /** @type {MutationObserver | null} */
    let observer = null;
    /** Every element of the document that matches WATCHED. */
    const watched = orderedSet();
    /** The watched elements by selector, until the next update that has something to do. */
    /** @type {Map<string, Element[]>} */
    const bySelector = new Map();
    /** Every button of the document whose text is "Войти". */
    const signIn = orderedSet();
    /** Every span and div of the document whose text is a preview label. */
    const labels = orderedSet();
    /** The icon link the pass set, while no icon link may have come and no rel or href changed. */
    /** @type {HTMLLinkElement | null} */
    let icon = null;

    // What the records named since the last update; every update empties them.
    /** Nodes put in: anything may lie inside them. */
    /** @type {Set<Node>} */
    const added = new Set();
    /** Nodes whose text or children changed, and so their ancestors' text. */
    /** @type {Set<Node>} */
    const changed = new Set();
    /** Elements whose slot or account marker changed. */
    /** @type {Set<Node>} */
    const marked = new Set();
    /** True when something may have left the document or lost its marker. */
    let lost = false;

    return {
      /**
       * Starts the observer. The whole document then counts as just added, so the first update
       * covers all of it and later ones only what changed.
       */
      start() {
        if (observer) return;
        observer = new MutationObserver(note);
        // Not only child lists: a label may also come from text edited in place.
        observer.observe(document, {
          childList: true,
          characterData: true,
          subtree: true,
          attributes: true,
          attributeFilter: ['data-slot', ACCOUNT, 'rel', 'href'],
        });
        added.add(document);
      },
      /**
       * The elements of the document that match the selector, one of those in WATCHED, in
       * document order, as querySelectorAll would give them.
       * @param {string} selector
       */
      find(selector) {
        update();
        let found = bySelector.get(selector);
        if (!found) {
          found = watched.list().filter((element) => element.matches(selector));
          bySelector.set(selector, found);
        }
        return found;
      },
      signInButtons() {
        update();
        return signIn.list();
      },
      labels() {
        update();
        return labels.list();
      },
      /** The icon link the pass set, or null when the first icon link must be looked for again. */
      icon() {
        update();
        return icon;
      },
      /** @param {HTMLLinkElement} link */
      keepIcon(link) {
        icon = link;
      },
    };

    /**
     * Sorts the records into what the update looks at. A change that neither adds nor removes
     * text or elements (a comment, say) changes nothing the index holds, and is left out.
     * @param {MutationRecord[]} records
     */
    function note(records) {
      for (const record of records) {
        if (record.type === 'attributes') {
          if (record.attributeName === 'rel' || record.attributeName === 'href') {
            icon = null;
          } else {
            marked.add(record.target);
            lost = true;
          }
          continue;
        }
        if (record.type === 'characterData' ? !isText(record.target) : !changesText(record)) continue;
        changed.add(record.target);
        if (record.removedNodes.length) lost = true;
        for (const node of record.addedNodes) added.add(node);
      }
    }

    /** Brings every list up to date with the document: the one way the index catches up. */
    function update() {
      if (!observer) return;
      note(observer.takeRecords());
      if (!lost && !added.size && !changed.size && !marked.size) return;
      bySelector.clear();
      if (lost) dropLost();
      for (const node of added) {
        if (node === document || (node.nodeType === Node.ELEMENT_NODE && document.contains(node))) {
          takeIn(/** @type {Element | Document} */ (node));
        }
      }
      for (const node of marked) {
        if (node.nodeType === Node.ELEMENT_NODE && document.contains(node) && /** @type {Element} */ (node).matches(WATCHED)) {
          watched.add(/** @type {Element} */ (node));
        }
      }
      updateText();
      added.clear();
      changed.clear();
      marked.clear();
      lost = false;
    }

    /** Drops what has left the document, and watched elements that lost their marker. */
    function dropLost() {
      for (const element of watched.members) {
        if (!document.contains(element) || !element.matches(WATCHED)) watched.delete(element);
      }
      for (const button of signIn.members) if (!document.contains(button)) signIn.delete(button);
      for (const label of labels.members) if (!document.contains(label)) labels.delete(label);
      if (icon && !document.contains(icon)) icon = null;
    }

    /**
     * Takes in the watched elements, buttons and icon links of a subtree just put in.
     * @param {Element | Document} root
     */
    function takeIn(root) {
      if (root instanceof Element) takeInElement(root);
      for (const element of root.querySelectorAll(`${WATCHED},button,${ICON}`)) takeInElement(element);
    }

    /** @param {Element} element */
    function takeInElement(element) {
      // Added again even when held: it may have moved, which changes the order.
      if (element.matches(WATCHED)) watched.add(element);
      if (element.matches('button')) checkButton(element);
      if (element.matches(ICON)) icon = null;
    }

    /** @param {Element} button */
    function checkButton(button) {
      if ((button.textContent || '').trim() === 'Войти') signIn.add(button);
      else signIn.delete(button);
    }

    /**
     * Judges again the buttons and labels whose text may have changed: the buttons around every
     * change, the spans and divs above it, and those inside what was put in.
     */
    function updateText() {
      const visited = new Set();
      /** @type {Set<HTMLElement>} */
      const found = new Set();
      for (const node of changed) {
        const element = node.nodeType === Node.ELEMENT_NODE ? /** @type {Element} */ (node) : node.parentElement;
        if (!element || !document.contains(element)) continue;
        // A button's text is the text of everything inside it.
        for (let button = element.closest('button'); button; button = enclosingButton(button)) checkButton(button);
        climb(element, visited, found);
      }
      for (const node of added) {
        if (document.contains(node)) climbFromText(node, visited, found);
      }
      if (!changed.size && !added.size) return;
      // A label whose text changed was judged by the climbs; one out of their reach may still
      // have lost its label text to a change below it, so its text is read again.
      for (const label of labels.members) {
        if (visited.has(label) ? !found.has(label) : !PREVIEW_TEXTS.includes(shortText(label) ?? '')) labels.delete(label);
      }
      for (const label of found) labels.add(label);
    }
  }

  /**
   * A set of elements that also gives them in document order, sorted again only after a change.
   * @template {Element} T
   */
  function orderedSet() {
    /** @type {Set<T>} */
    const members = new Set();
    /** @type {T[] | null} */
    let order = null;
    return {
      members,
      /** @param {T} element */
      add(element) {
        members.add(element);
        order = null;
      },
      /** @param {T} element */
      delete(element) {
        if (members.delete(element)) order = null;
      },
      list() {
        if (!order) order = [...members].sort(inDocumentOrder);
        return order;
      },
    };
  }

  /**
   * Whether a change of a child list adds or removes anything that holds text or elements.
   * @param {MutationRecord} record
   */
  function changesText(record) {
    for (const node of record.addedNodes) if (holdsText(node)) return true;
    for (const node of record.removedNodes) if (holdsText(node)) return true;
    return false;
  }

  /** @param {Node} node */
  function holdsText(node) {
    return node.nodeType === Node.ELEMENT_NODE || isText(node);
  }

  /** @param {Element} button */
  function enclosingButton(button) {
    return button.parentElement ? button.parentElement.closest('button') : null;
  }

  /**
   * @param {Node} a
   * @param {Node} b
   */
  function inDocumentOrder(a, b) {
    return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
  }

  /**
   * Climbs from every text node in `root` (the root included) that could be part of a label.
   * @param {Node} root
   * @param {Set<Element>} visited
   * @param {Set<HTMLElement>} found
   */
  function climbFromText(root, visited, found) {
    const walker = document.createTreeWalker(root, TEXT_NODES);
    for (let node = walker.currentNode; node; node = walker.nextNode()) {
      if (!isText(node) || !node.parentElement) continue;
      const text = /** @type {CharacterData} */ (node).data.trim();
      if (text && PREVIEW_TEXTS.some((label) => label.includes(text))) climb(node.parentElement, visited, found);
    }
  }

  /** @param {Node} node */
  function isText(node) {
    return node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE;
  }

  /**
   * Walks up from an element whose text may have changed and collects the spans and divs whose
   * text is a label. An element's text holds the text of every element below it, so once the
   * text can no longer be part of a label, nothing further up can be a label either.
   * @param {Element} start
   * @param {Set<Element>} visited
   * @param {Set<HTMLElement>} found
   */
  function climb(start, visited, found) {
    for (let element = start; element && !visited.has(element); element = element.parentElement) {
      visited.add(element);
      const text = shortText(element);
      if (text === null || !PREVIEW_TEXTS.some((label) => label.includes(text))) return;
      if (PREVIEW_TEXTS.includes(text) && element.matches('span,div')) found.add(/** @type {HTMLElement} */ (element));
    }
  }

  /**
   * The element's text content, trimmed, or null once it is certain to be longer than any label;
   * reads only as far as needed, so a large container costs no more than a small one.
   * @param {Element} element
   */
  function shortText(element) {
    const walker = document.createTreeWalker(element, TEXT_NODES);
    let text = '';
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const data = /** @type {CharacterData} */ (node).data;
      text += data;
      // Only new visible characters can make the trimmed text longer.
      if (text.length > LONGEST_PREVIEW && /\S/.test(data) && text.trim().length > LONGEST_PREVIEW) return null;
    }
    return text.trim();
  }

  /** @param {string} slot */
  function slotSelector(slot) {
    return `[data-slot="${slot}"]`;
  }

  /**
   * Tells the shell page, once, that the agent's page is up in its frame: the row has its place
   * in the sidebar footer. The shell page cannot read the frame's document, and replaces a frame
   * that never says so (an error body, a page cut short).
   */
  function announceUp() {
    if (announced || window.parent === window || index.find(ROW).length === 0) return;
    announced = true;
    window.parent.postMessage({ type: 'zelvora-agent-ready' }, '*');
  }

  // ---- Rebranding ----

  /**
   * Hides every element of a brand slot and puts a holder with our mark right after it, unless
   * the element right after it is one of our holders already.
   * @param {string} slot
   * @param {(size?: number) => string} html
   * @param {number} [size]
   */
  function swap(slot, html, size) {
    for (const element of index.find(slotSelector(slot))) {
      hide(element);
      const next = element.nextElementSibling;
      if (next && next.getAttribute(MARKER) === '1') continue;
      // Not parentNode: for the root element that is the document, which takes no holder.
      const parent = element.parentElement;
      if (!parent) continue;
      const holder = document.createElement('span');
      holder.setAttribute(MARKER, '1');
      holder.style.display = 'inline-flex';
      holder.style.alignItems = 'center';
      holder.innerHTML = html(size);
      parent.insertBefore(holder, element.nextSibling);
    }
  }

  /**
   * Logo mark markup; the size is rounded and kept between 18 and 64 px, 24 when missing.
   * @param {number} [size]
   */
  function mark(size) {
    const edge = Math.min(64, Math.max(18, Math.round(size || 24)));
    return `<img ${MARKER}="1" src="${LOGO}" alt="" ` +
      `style="width:${edge}px;height:${edge}px;object-fit:contain;display:block">`;
  }

  /** Two-colour name mark markup. */
  function name() {
    return `<span ${MARKER}="1" style="font:800 20px/1.2 ${FONT};letter-spacing:.01em;white-space:nowrap">` +
      '<span style="color:#d4af37">Zel</span><span style="color:#38bdf8">vora</span></span>';
  }

  /**
   * The top below which a "Войти" button counts as the agent's own. Larger text shrinks the
   * viewport in CSS pixels (to 420 at 2x in the 840 px window), while the sidebar's foot stays at
   * its bottom: the line is 400 px or the same share of a shorter viewport, whichever is higher up.
   */
  function signInTopLine() {
    return Math.min(SIGN_IN_TOP_ABOVE_PX, window.innerHeight * SIGN_IN_TOP_SHARE);
  }

  /** The first visible "Войти" button in the lower left part of the viewport: the agent's own. */
  function agentSignIn() {
    const signInOrder = index.signInButtons();
    // Sizes and places change without any change to the nodes: they are read on every pass.
    const topLine = signInTopLine();
    for (const button of signInOrder) {
      const rect = button.getBoundingClientRect();
      if (rect.width > 0 && rect.height > 0 && rect.left < SIGN_IN_LEFT_BELOW_PX && rect.top > topLine) return button;
    }
    return null;
  }

  /**
   * The agent's low preview labels, and any span or div that wraps nothing else, to be hidden.
   *
   * Reading the text of every span and div on every pass builds the text of whole subtrees again
   * and again, which costs milliseconds on a long sidebar: the index finds the labels where the
   * document changed. They are measured on every pass, since their size can change without any
   * change to the document's nodes.
   */
  function lowPreviews() {
    const low = index.labels().filter((element) => {
      const rect = element.getBoundingClientRect();
      return rect.width > 0 && rect.height > 0 && rect.height < 60;
    });
    // Hiding a wrapper takes the size of the label inside, which then stays as it is.
    return low.filter((label) => !low.some((wrapper) => wrapper !== label && wrapper.contains(label)));
  }

  function setIcon() {
    // The link set last stays the first icon link, pointing at the logo, while it is in the
    // document, no other icon link came and no link's rel or href changed.
    if (index.icon()) return;
    const head = document.head;
    if (!head) return;
    /** @type {HTMLLinkElement | null} */
    let link = document.querySelector(ICON);
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      head.appendChild(link);
    }
    if (link.href !== LOGO) link.href = LOGO;
    index.keepIcon(link);
  }

  // ---- Account row ----

  function sidebarColumn() {
    const [sidebar] = index.find(SIDEBAR);
    return sidebar ? sidebar.parentElement : null;
  }

  /** Usage windows that are records at all; anything else in the list is skipped. */
  function windowRecords() {
    return /** @type {Array<{id?: unknown, left_pct?: unknown}>} */ (
      windows.filter((entry) => typeof entry === 'object' && entry !== null));
  }

  /**
   * A window's share left; NaN unless it is a number or a numeric text, so that a missing or
   * null share never reads as 0 % left.
   * @param {{left_pct?: unknown}} record
   */
  function percentOf(record) {
    const value = record.left_pct;
    if (typeof value === 'number') return value;
    if (typeof value === 'string' && value.trim() !== '') return Number(value);
    return NaN;
  }

  /**
   * The lowest finite share left over all windows, or undefined. A loop, not Math.min(...):
   * spreading a long list into arguments overflows the stack (V8 somewhat above 100,000
   * entries, JavaScriptCore below a million), and the pass would then throw on every run.
   */
  function lowestPercent() {
    let least;
    for (const record of windowRecords()) {
      const value = percentOf(record);
      if (Number.isFinite(value) && (least === undefined || value < least)) least = value;
    }
    return least;
  }

  /** @param {number} percent */
  function tone(percent) {
    if (percent <= 15) return '#cc7f7f';
    if (percent <= 40) return '#c39a63';
    return '#6f93c8';
  }

  /**
   * Usage ring markup; the arc covers the percent, clamped to 0..100, starting at the top.
   * @param {number} percent
   */
  function ringSvg(percent) {
    const value = Math.min(100, Math.max(0, percent));
    const offset = RING_CIRCUMFERENCE * (1 - value / 100);
    const circle = 'cx="8" cy="8" r="6" fill="none" stroke-width="2"';
    return '<svg viewBox="0 0 16 16" width="16" height="16" style="display:block;transform:rotate(-90deg)">' +
      `<circle ${circle} stroke="currentColor" stroke-opacity=".22"></circle>` +
      `<circle ${circle} stroke="${tone(value)}" stroke-linecap="round" ` +
      `stroke-dasharray="${RING_CIRCUMFERENCE.toFixed(2)}" stroke-dashoffset="${offset.toFixed(2)}"></circle>` +
      '</svg>';
  }

  /**
   * A window's name in the tooltip; a dash, as in the panel, when the record has no usable id.
   * @param {unknown} id
   */
  function windowLabel(id) {
    if (id === '5h') return '5 часов';
    if (id === '7d') return 'неделя';
    if (typeof id === 'string' || typeof id === 'number') return String(id);
    return '—';
  }

  function usageTooltip() {
    // Entries without a numeric share have nothing to show, so they are left out.
    const parts = windowRecords()
      .filter((record) => Number.isFinite(percentOf(record)))
      .map((record) => `${windowLabel(record.id)}: ${Math.round(percentOf(record))}%`);
    return parts.length ? 'Осталось — ' + parts.join(' · ') : ROW_LABEL;
  }

  function rowStyle() {
    return createStyle(ROW_STYLE_ID, ROW_RULES.map(([selector, rules]) => `${selector}{${rules}}`).join(''));
  }

  /** The page may have dropped the row's rules, which went in at the start: they go in again. */
  function styleRowOnce() {
    if (document.getElementById(ROW_STYLE_ID)) return;
    attachStyle(rowStyle());
  }

  /**
   * Creates, places and renders the account row in the sidebar footer.
   * @param {boolean} compact whether the agent has collapsed its sidebar column
   */
  function ensureRow(compact) {
    const [action] = index.find(FOOTER_ACTION);
    const container = action ? action.parentElement : null;
    const host = container && (compact ? container.parentElement : container);
    if (!container || !host) return;
    styleRowOnce();

    // The row lives in one place only: drop a row left under the host of the other mode.
    const rows = index.find(ROW);
    for (const stale of rows) {
      if (stale.parentElement !== host) stale.remove();
    }
    let row = rows.find((kept) => kept.parentElement === host);
    // WebKit gives screen readers the name an element had when it came into the document: a
    // row whose name has changed is a new row. Not while it has the focus, which a script in a
    // frame cannot always give back: it is renewed when the focus leaves it.
    const name = rowName(lowest);
    if (row && rowNames.has(row) && rowNames.get(row) !== name && document.activeElement !== row) {
      const fresh = createRow(name);
      row.replaceWith(fresh);
      row = fresh;
    }
    if (!row) row = createRow(name);
    if (row.parentElement !== host) {
      const after = compact && container.parentElement === host ? container.nextElementSibling : null;
      if (after) host.insertBefore(row, after);
      else host.appendChild(row);
    }

    // The tone goes in beside the rounded figure: 15 and 15.4 both read "15%" in different tones.
    const signature = [
      email,
      lowest === undefined ? '-' : Math.round(lowest),
      open ? '1' : '0',
      compact ? '1' : '0',
      lowest === undefined ? '-' : tone(lowest),
    ].join('|');
    // Rewriting the row's children would wake the body observer again: only do it on change.
    if (row.getAttribute('data-sig') === signature) return;
    row.setAttribute('data-sig', signature);
    row.setAttribute('data-open', open ? '1' : '0');
    row.setAttribute('data-compact', compact ? '1' : '0');
    row.setAttribute('title', usageTooltip());
    row.setAttribute('aria-label', name);
    row.setAttribute('aria-expanded', open ? 'true' : 'false');
    row.replaceChildren(...rowContent(lowest));
  }

  /** @param {string} name */
  function createRow(name) {
    const row = document.createElement('button');
    row.setAttribute('type', 'button');
    row.setAttribute('aria-label', name);
    row.setAttribute(ACCOUNT, '1');
    rowNames.set(row, name);
    row.addEventListener('click', onToggle);
    // A name that changed while the row had the focus is renewed once the focus has left.
    row.addEventListener('blur', schedule);
    // The agent closes its own menus on presses that bubble up; a press on the row is ours.
    row.addEventListener('pointerdown', (event) => event.stopPropagation());
    return row;
  }

  /**
   * The row's accessible name: what it shows, e-mail and share, then what it opens. A reader
   * then says what a sighted user reads, and speech input finds the row by its visible words.
   * @param {number | undefined} lowest
   */
  function rowName(lowest) {
    // Without an address or a share the row shows "Аккаунт", which the label begins with.
    if (!email && lowest === undefined) return ROW_LABEL;
    const shown = [email || 'Аккаунт'];
    if (lowest !== undefined) shown.push(`${Math.round(lowest)}%`);
    return [...shown, ROW_LABEL].join(', ');
  }

  /** @param {number | undefined} lowest */
  function rowContent(lowest) {
    const trimmed = email.trim();
    const first = trimmed.codePointAt(0);
    const avatar = span('zel-avatar', '');
    avatar.setAttribute('data-initial', first === undefined ? '?' : String.fromCodePoint(first));
    // The initial and the ring repeat what the name says already.
    avatar.setAttribute('aria-hidden', 'true');
    if (lowest !== undefined) {
      const dot = span('zel-dot', '');
      dot.setAttribute('style', `background:${tone(lowest)}`);
      avatar.appendChild(dot);
    }
    const content = [avatar, span('zel-email', email || 'Аккаунт')];
    if (lowest !== undefined) {
      const usage = span('zel-usage', '');
      usage.innerHTML = ringSvg(lowest);
      usage.firstElementChild?.setAttribute('aria-hidden', 'true');
      usage.appendChild(document.createTextNode(`${Math.round(lowest)}%`));
      // Between two flex items a space shows nothing; read as text, it keeps address and share apart.
      content.push(document.createTextNode(' '), usage);
    }
    return content;
  }

  /**
   * A span with a class whose text goes in as text, never as markup.
   * @param {string} className
   * @param {string} text
   */
  function span(className, text) {
    const element = document.createElement('span');
    element.className = className;
    element.textContent = text;
    return element;
  }

  /**
   * The row never changes its own state: the shell page opens or closes its panel by the
   * rectangle and answers with its new state.
   * @param {Event} event
   */
  function onToggle(event) {
    event.preventDefault();
    const row = /** @type {Element} */ (event.currentTarget);
    // A click made by Enter or Space, or by assistive technology, counts no presses.
    postToggle(row.getBoundingClientRect(), /** @type {MouseEvent} */ (event).detail === 0);
  }

  /**
   * The shell page moves the focus into its panel only when the keyboard opened it.
   * @param {DOMRect | null} rect
   * @param {boolean} keyboard
   */
  function postToggle(rect, keyboard) {
    if (keyboard) focusBefore = document.activeElement;
    window.parent.postMessage({
      type: 'zelvora-account-toggle',
      rect: rect && { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
      keyboard,
    }, '*');
  }

  // ---- Messages, presses and keys ----

  /** @param {MessageEvent} event */
  function onMessage(event) {
    // Only the shell page (our parent, or this window at the top) may change the row's data;
    // any frame nested inside the agent page could otherwise rewrite it.
    if (event.source !== window.parent) return;
    const data = event.data;
    if (typeof data !== 'object' || data === null) return;
    switch (data.type) {
      case 'zelvora-profile':
        email = data.email ? String(data.email) : '';
        break;
      case 'zelvora-limits':
        windows = Array.isArray(data.windows) ? data.windows : [];
        lowest = lowestPercent();
        if (data.email) email = String(data.email);
        break;
      case 'zelvora-account-state':
        open = Boolean(data.open);
        break;
      case 'zelvora-focus-page':
        if (data.restartedForReader) restartedForReader = true;
        focusPage();
        return;
      case 'zelvora-account-focus':
        // The panel closed holding the focus and gave it to this frame, whose page then has
        // none focused: the element that asked for the panel, or the row, takes it again.
        giveFocusBack();
        return;
      default:
        return;
    }
    const first = !dataCame && (data.type === 'zelvora-profile' || data.type === 'zelvora-limits');
    if (first) dataCame = true;
    // The row shows the first data as soon as it comes, not a pass later.
    if (first) apply();
    else schedule();
  }

  function giveFocusBack() {
    const target = focusBefore && focusBefore.isConnected ? focusBefore : document.querySelector(ROW);
    focusBefore = null;
    entryTaken = true;
    if (target instanceof HTMLElement) target.focus();
  }

  /**
   * Inside a frame, any press outside the account row asks the shell page to close its panel.
   * @param {Event} event
   */
  function onOutsidePress(event) {
    const target = event.target;
    if (target instanceof Element && target.closest(ROW)) return;
    window.parent.postMessage({ type: 'zelvora-dismiss' }, '*');
  }

  /** @param {KeyboardEvent} event */
  function onHotKey(event) {
    if (!event.ctrlKey || !event.shiftKey) return;
    if (FLAT_KEYS.includes(event.key)) {
      event.preventDefault();
      toggleFlat();
    } else if (PANEL_KEYS.includes(event.key)) {
      // Works without a rendered row too: the shell page then toggles without moving the panel.
      event.preventDefault();
      const row = document.querySelector(ROW);
      postToggle(row ? row.getBoundingClientRect() : null, true);
    }
  }

  /** Turns blur layers off and on again: a diagnostic for WebKit's black areas. */
  function toggleFlat() {
    const existing = document.getElementById(FLAT_STYLE_ID);
    if (existing) {
      existing.remove();
      return;
    }
    attachStyle(createStyle(
      FLAT_STYLE_ID,
      '*,*::before,*::after{-webkit-backdrop-filter:none!important;backdrop-filter:none!important}',
    ));
  }

  // ---- Focus, Tab and drafts ----

  /**
   * The shell page shows this page, its cover gone. A frame of another origin may not move the
   * focus by script before the user has brought it in: the field whose text came back after a
   * restart, else the page's first field, takes the first focus that comes in (onFocusIn), or
   * the focus at once where this page has it already.
   */
  function focusPage() {
    if (!document.hasFocus()) return;
    const active = document.activeElement;
    if (active && active !== document.body) return;
    const field = pageField();
    if (field) focusField(field);
  }

  /** @returns {HTMLElement | null} */
  function pageField() {
    return restoredField && restoredField.isConnected ? restoredField : firstField();
  }

  /** @returns {HTMLElement | null} */
  function firstField() {
    for (const candidate of document.querySelectorAll(PAGE_FIELDS)) {
      if (candidate instanceof HTMLElement && isKeptField(candidate) && shown(candidate)) return candidate;
    }
    return null;
  }

  /**
   * Focuses a field; after a restart for a screen reader, the field says so once.
   * @param {HTMLElement} field
   */
  function focusField(field) {
    if (restartedForReader) {
      field.setAttribute('aria-description', RESTART_SENTENCE);
      field.addEventListener('blur', () => field.removeAttribute('aria-description'), { once: true });
    }
    field.focus();
    if (document.activeElement === field) entryTaken = true;
    if (document.activeElement !== field) {
      field.removeAttribute('aria-description');
      return;
    }
    restartedForReader = false;
    restoredField = null;
  }

  /**
   * The first focus that comes into the agent's page from outside, by the keyboard, goes to its
   * message box: the first Tab after the shell page's cover lands where the user writes, however
   * the page orders its controls. A press goes where it was made; later visits go where Tab goes.
   * @param {FocusEvent} event
   */
  function onFocusIn(event) {
    const fromOutside = !focusInside;
    focusInside = true;
    if (!fromOutside || entryTaken || window.top === window || !onAgentPage()) return;
    entryTaken = true;
    const field = pageField();
    if (pressing || !field || event.target === field) return;
    focusField(field);
  }

  /** @param {FocusEvent} event */
  function onPageLeft(event) {
    if (event.target === window) focusInside = false;
  }

  /** @param {PointerEvent} event */
  function onPress(event) {
    pressing = event.type === 'pointerdown';
  }

  /**
   * Tab from the page's last control goes round to its first, Shift+Tab from the first to the
   * last: leaving the page would land on the window's own widgets, which have nothing to offer.
   * Only the window's own page goes round, the top document and the frame it shows; a frame
   * inside that page hands Tab on to the page around it, or it would hold the keyboard.
   * @param {KeyboardEvent} event
   */
  function wrapTab(event) {
    if (event.key !== 'Tab' || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    if (window.top !== window && window.parent !== window.top) return;
    const active = document.activeElement;
    if (!active || active === document.body || active === document.documentElement) return;
    // Where a control follows, Tab goes there by itself: the ends of the page are looked for
    // only from the control Tab would leave the page from.
    if (nextTabbable(active, event.shiftKey)) return;
    const target = edgeTabbable(!event.shiftKey);
    if (!target || target === active) return;
    event.preventDefault();
    target.focus();
  }

  /**
   * The control Tab (or Shift+Tab) reaches from `element`, in document order; null at the end.
   * @param {Element} element
   * @param {boolean} backward
   */
  function nextTabbable(element, backward) {
    const walker = tabWalker();
    walker.currentNode = element;
    return /** @type {HTMLElement | null} */ (backward ? walker.previousNode() : walker.nextNode());
  }

  /**
   * The page's first control, or its last.
   * @param {boolean} first
   */
  function edgeTabbable(first) {
    const root = document.documentElement;
    if (!root) return null;
    if (first) return nextTabbable(root, false);
    let last = root;
    while (last.lastElementChild) last = last.lastElementChild;
    return tabbable(last) ? /** @type {HTMLElement} */ (last) : nextTabbable(last, true);
  }

  /** Walks the controls only: the style of anything else is never read. */
  function tabWalker() {
    return document.createTreeWalker(document.documentElement, NodeFilter.SHOW_ELEMENT, {
      acceptNode: (node) => (/** @type {Element} */ (node).matches(TABBABLE) && tabbable(/** @type {Element} */ (node))
        ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP),
    });
  }

  /** @param {Element} element */
  function tabbable(element) {
    if (!(element instanceof HTMLElement) || element.tabIndex < 0) return false;
    if (/** @type {HTMLButtonElement} */ (element).disabled) return false;
    if (element instanceof HTMLInputElement && element.type === 'hidden') return false;
    return shown(element);
  }

  /** @param {Element} element */
  function shown(element) {
    return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  }

  /** @param {Element} element */
  function isKeptField(element) {
    if (element instanceof HTMLTextAreaElement) return !element.disabled && !element.readOnly;
    if (element instanceof HTMLInputElement) {
      return KEPT_INPUT_TYPES.includes(element.getAttribute('type') || '') && !element.disabled && !element.readOnly;
    }
    return false;
  }

  /**
   * Names a field so that it can be found again in the same page after a reload.
   * @param {Element} field
   */
  function fieldKey(field) {
    if (field.id) return `#${field.id}`;
    const name = field.getAttribute('name');
    if (name) return `${field.localName}[name="${name}"]`;
    const same = [...document.querySelectorAll(field.localName)];
    return `${field.localName}@${same.indexOf(field)}`;
  }

  /** @param {string} key */
  function fieldByKey(key) {
    const at = key.lastIndexOf('@');
    if (!key.startsWith('#') && !key.includes('[') && at > 0) {
      return document.querySelectorAll(key.slice(0, at))[Number(key.slice(at + 1))] || null;
    }
    try {
      return key.startsWith('#') ? document.getElementById(key.slice(1)) : document.querySelector(key);
    } catch {
      return null;
    }
  }

  // ---- Drafts kept for a restart ----

  /**
   * What the user is typing outlives a restart of the web process, which a screen reader started
   * later needs: the agent's page keeps it in its own session storage, and gets it back only
   * when the shell page says that this load is that restart. Only the frame the shell page shows
   * keeps one, and only once the shell page has spoken to it: the shell page speaks only to the
   * agent's origin, so no other page, nested or navigated to, is written into.
   */
  function watchDrafts() {
    if (window.top === window || window.parent !== window.top) return;
    window.addEventListener('message', onDraftTurn);
    document.addEventListener('input', keepDraft, true);
    document.addEventListener('focusin', keepDraft, true);
    document.addEventListener('submit', forgetDraft, true);
    // A page that sends without a form empties its field itself, after an Enter or a click.
    document.addEventListener('keydown', onDraftEnter, true);
    document.addEventListener('click', recheckDraft, true);
  }

  /**
   * The shell page's first word to this page (its profile, or its request for the focus) says
   * whether this load is a restart for a reader. What an earlier page kept is read then, once,
   * and put back only for that restart.
   * @param {MessageEvent} event
   */
  function onDraftTurn(event) {
    const data = event.data;
    if (draftsKept || event.source !== window.parent) return;
    if (typeof data !== 'object' || data === null || !DRAFT_TURNS.includes(data.type)) return;
    draftsKept = true;
    const draft = takeDraft();
    if (draft && data.restartedForReader === true) restoreDraft(draft);
  }

  /**
   * Keeps the field being typed in and its text; an emptied field keeps nothing.
   * @param {Event} event
   */
  function keepDraft(event) {
    const field = event.target;
    if (!draftsKept || !(field instanceof HTMLElement) || !isKeptField(field)) return;
    draftField = /** @type {HTMLInputElement | HTMLTextAreaElement} */ (field);
    saveDraft();
  }

  function saveDraft() {
    const input = draftField;
    if (!input || !input.value) {
      forgetDraft();
      return;
    }
    try {
      sessionStorage.setItem(DRAFT_KEY, JSON.stringify({
        field: fieldKey(input),
        value: input.value,
        start: input.selectionStart,
        end: input.selectionEnd,
      }));
    } catch {
      // Storage off or full: the draft is not kept, nothing else changes.
    }
  }

  /** Sent text is not a draft any more. */
  function forgetDraft() {
    try {
      sessionStorage.removeItem(DRAFT_KEY);
    } catch {
      // Nothing was kept.
    }
  }

  /** @param {KeyboardEvent} event */
  function onDraftEnter(event) {
    if (event.key === 'Enter' && event.target === draftField) recheckDraft();
  }

  /**
   * Reads the kept field again once the page has handled the key or click, and a moment later
   * for a page that empties it only when its request has gone.
   */
  function recheckDraft() {
    if (!draftField) return;
    setTimeout(saveAgain, 0);
    setTimeout(saveAgain, DRAFT_RECHECK_MS);
  }

  function saveAgain() {
    if (draftField && draftField.isConnected) saveDraft();
  }

  /** @returns {{field: string, value: string, start?: number, end?: number} | null} */
  function takeDraft() {
    try {
      const draft = JSON.parse(sessionStorage.getItem(DRAFT_KEY) || 'null');
      sessionStorage.removeItem(DRAFT_KEY);
      return draft && typeof draft.field === 'string' && typeof draft.value === 'string' ? draft : null;
    } catch {
      return null;
    }
  }

  /**
   * Puts the text back into its field. A page that renders its fields by script gets them a
   * moment after it has loaded: the field is looked for a few times.
   * @param {{field: string, value: string, start?: number, end?: number}} draft
   */
  function restoreDraft(draft, tries = 30) {
    const field = fieldByKey(draft.field);
    if (!(field instanceof HTMLElement) || !isKeptField(field)) {
      if (tries > 0) setTimeout(() => restoreDraft(draft, tries - 1), 100);
      return;
    }
    const input = /** @type {HTMLInputElement | HTMLTextAreaElement} */ (field);
    if (input.value !== draft.value) {
      // The value setter of the element's own class: a page's framework that wraps `value`
      // then hears the input event as the user's typing, and the text is kept again.
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), 'value')?.set;
      if (setter) setter.call(input, draft.value);
      else input.value = draft.value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      try {
        if (typeof draft.start === 'number') input.setSelectionRange(draft.start, draft.end ?? draft.start);
      } catch {
        // Some input types have no selection.
      }
    }
    restoredField = field;
  }

  /** The shell page itself, restarted for a screen reader, focuses its own first field. */
  function focusPageAtTop() {
    if (!restartedForReader || window.top !== window) return;
    const active = document.activeElement;
    if (active && active !== document.body) return;
    const field = firstField();
    if (field) focusField(field);
  }

  // ---- Fresh accessible objects for fields ----

  /**
   * A field that loses the focus gets a new accessible object: Orca 43 ignores the focus coming
   * back to the object it last had its caret in, says nothing and takes the next letters for its
   * own keys. Taking the field out of the layout for a moment makes the engine build the object
   * anew; the element stays, with its value, its selection and the page's listeners. Every text
   * field of the shell page and of the agent's page, those the page makes later included.
   * @param {FocusEvent} event
   */
  function renewField(event) {
    const field = event.target;
    if (!(field instanceof HTMLElement) || !isTextField(field)) return;
    if (window.top !== window && !onAgentPage()) return;
    // Once the focus has gone on: a window that only lost the focus keeps its field focused,
    // and a field taken out of the layout with the focus would lose it.
    setTimeout(() => {
      if (document.activeElement !== field && field.isConnected) renew(field);
    });
  }

  /** @param {HTMLElement} field */
  function renew(field) {
    // Through the attribute alone: a change through the style object is written back to the
    // attribute later, over the one put back.
    const style = field.getAttribute('style');
    field.setAttribute('style', `${style ?? ''};display:none!important`);
    void field.offsetHeight;
    if (style === null) field.removeAttribute('style');
    else field.setAttribute('style', style);
  }

  /** @param {HTMLElement} element */
  function isTextField(element) {
    if (element instanceof HTMLTextAreaElement) return true;
    if (element instanceof HTMLInputElement) return TEXT_INPUT_TYPES.includes(element.type);
    return element.isContentEditable && !(element.parentElement && element.parentElement.isContentEditable);
  }

  // ---- Live regions, said by the program ----

  /**
   * Orca 43 reads no live region of this window's pages: what the agent's page adds to one is
   * posted to the program, which says it through the window's own accessible object. Only the
   * regions are observed, and only what is added to them; a reply that streams in is posted once
   * it has settled, not word by word. Only the agent's page in the shell page's frame feeds it.
   */
  function watchLiveRegions() {
    if (window.parent !== window.top || window.top === window) return;
    for (const region of document.querySelectorAll(LIVE_REGIONS)) {
      if (liveRegions.has(region)) continue;
      liveRegions.add(region);
      liveObserver.observe(region, { childList: true, characterData: true, subtree: true });
    }
  }

  /** @param {MutationRecord[]} records */
  function onLiveChange(records) {
    for (const record of records) {
      const nodes = record.type === 'characterData' ? [record.target] : [...record.addedNodes];
      for (const node of nodes) {
        const region = (node.nodeType === Node.ELEMENT_NODE ? /** @type {Element} */ (node) : node.parentElement)?.closest(LIVE_REGIONS);
        if (!region) continue;
        const politeness = regionPoliteness(region);
        liveAdded[politeness].add(node);
        clearTimeout(liveTimers[politeness]);
        liveTimers[politeness] = setTimeout(() => postLive(politeness), LIVE_SETTLE_MS[politeness]);
      }
    }
  }

  /**
   * @param {Element} region
   * @returns {'polite' | 'assertive'}
   */
  function regionPoliteness(region) {
    const live = region.getAttribute('aria-live');
    if (live === 'polite' || live === 'assertive') return live;
    return region.getAttribute('role') === 'alert' ? 'assertive' : 'polite';
  }

  /**
   * Posts what was added to the regions of one politeness since the last post, as it reads now.
   * @param {'polite' | 'assertive'} politeness
   */
  function postLive(politeness) {
    const added = [...liveAdded[politeness]].filter((node) => node.isConnected);
    liveAdded[politeness].clear();
    // A node inside another added one is read with it.
    const outer = added.filter((node) => !added.some((other) => other !== node && other.contains(node)));
    const text = outer.sort(inDocumentOrder).map(spokenText).join(' ').replace(/\s+/g, ' ').trim();
    if (!text) return;
    /** @type {any} */ (window).webkit?.messageHandlers?.zelvoraAnnounce?.postMessage({ text, politeness });
  }

  /**
   * A node's text as a reader hears it: no text of what is hidden from it.
   * @param {Node} node
   */
  function spokenText(node) {
    const element = node.nodeType === Node.ELEMENT_NODE ? /** @type {Element} */ (node) : node.parentElement;
    if (element && element.closest('[aria-hidden="true"]')) return '';
    if (node.nodeType !== Node.ELEMENT_NODE) return node.textContent || '';
    const walker = document.createTreeWalker(node, TEXT_NODES);
    let text = '';
    for (let part = walker.nextNode(); part; part = walker.nextNode()) {
      if (!part.parentElement?.closest('[aria-hidden="true"], script, style')) text += part.textContent;
    }
    return text;
  }

  // ---- Repaint work-around ----

  /** Rebuilds the document's composited layer, which WebKitGTK leaves black after animations. */
  function repaint() {
    const root = document.documentElement;
    if (!root) return;
    root.style.transform = 'translateZ(0)';
    requestAnimationFrame(() => requestAnimationFrame(() => {
      root.style.transform = '';
    }));
  }

  /**
   * Installs the repaint triggers on the sidebar column, whose width a pass has just read.
   * @param {Element} column
   * @param {number} width
   */
  function watchLayout(column, width) {
    last = Math.round(width);
    const measure = () => {
      const now = Math.round(column.getBoundingClientRect().width);
      if (now === last) return;
      last = now;
      setTimeout(repaint, 340);
    };
    const observer = new MutationObserver(measure);
    observer.observe(column, { attributes: true, attributeFilter: ['class', 'style'], subtree: true });
    // A class change that starts a width transition leaves the width where it was for now: the
    // width that needs the repaint is only there when the transition ends.
    column.addEventListener('transitionend', measure);
    column.addEventListener('transitioncancel', measure);
    window.addEventListener('resize', () => setTimeout(repaint, 140));
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) setTimeout(repaint, 60);
    });
    return observer;
  }

  // ---- What this document tells the program ----

  // The program's message handlers are in this script's own world, where the pages' scripts
  // cannot reach them. The shell page says that it started with a DOM event, heard only in the
  // start page's own top document; a frame cannot send events there.
  const START_ORIGIN = 'http://127.0.0.1:4000';
  if (window.top === window && location.origin === START_ORIGIN) {
    document.addEventListener('zelvora-shell-started', () => tellProgram('zelvoraShell', 'started'));
  }
  // Just before a page's alert or confirm (the program's small script in the page's world sends
  // this), the program learns which site's page asks: this frame's origin, read here, where the
  // page cannot change it.
  window.addEventListener('zelvora-dialog', tellDialog, true);

  /** @param {Event} event */
  function tellDialog(event) {
    const detail = /** @type {CustomEvent} */ (event).detail;
    tellProgram('zelvoraDialog', { host: ownHost(), text: typeof detail === 'string' ? detail : null });
  }

  /** The host and port of this document's origin; '' for an opaque one (data:, sandboxed). */
  function ownHost() {
    try {
      return new URL(window.origin).host;
    } catch {
      return '';
    }
  }

  /**
   * @param {string} handler
   * @param {unknown} message
   */
  function tellProgram(handler, message) {
    /** @type {any} */ (window).webkit?.messageHandlers?.[handler]?.postMessage(message);
  }

  // ---- Small helpers ----

  /** @param {HTMLElement} element */
  function hide(element) {
    // Writing an equal value would still be a style change for the layout watcher to measure.
    if (element.style.display !== 'none') element.style.display = 'none';
  }

  /**
   * @param {string} id
   * @param {string} text
   */
  function createStyle(id, text) {
    const style = document.createElement('style');
    if (id) style.id = id;
    style.textContent = text;
    return style;
  }

  /**
   * Appends a style element to the head, or to the root element before the head exists. Some
   * engines start the script before even the root element exists: the style then goes in as
   * soon as the parser has made one.
   * @param {HTMLStyleElement} style
   */
  function attachStyle(style) {
    const parent = document.head || document.documentElement;
    if (parent) {
      parent.appendChild(style);
      return;
    }
    const waitForRoot = new MutationObserver(() => {
      const root = document.head || document.documentElement;
      if (!root) return;
      waitForRoot.disconnect();
      root.appendChild(style);
    });
    waitForRoot.observe(document, { childList: true, subtree: true });
  }
})();
