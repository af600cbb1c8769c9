// Popup menus: an element with role="menu" whose items are buttons with a menuitem role. One is
// open at a time. Opened, it takes the focus; the arrows, Home and End move among the items,
// Enter and Space press one (its own click handler runs, then the menu closes), Escape or Tab
// close it and the focus goes back where it came from; a press elsewhere closes it too.

// This part of the editor: made once for each editor (editore.js), which passes itself as ed.
/** @param {import("../parti").Editore} ed */
export function creaMenu(ed) {
    // The open menu: { menu, ritorno, chiuso }, or null.
    /** @type {{ menu: HTMLElement, ritorno: Element | null, chiuso: (() => void) | null } | null} */
    let aperto = null;

    /** @param {HTMLElement} menu */
    function voci(menu) {
        return [.../** @type {NodeListOf<HTMLButtonElement>} */ (menu.querySelectorAll('[role^="menuitem"]'))].filter((v) => !v.disabled);
    }

    // Opens menu next to the rectangle ancora (client coordinates: below it, or above when there
    // is no room below). ritorno takes the focus back at the close; chiuso(), when given, runs then.
    /**
     * @param {HTMLElement} menu
     * @param {DOMRect} ancora
     * @param {{ ritorno?: Element | null, chiuso?: (() => void) | null, primo?: Element | null }} [opzioni]
     */
    function apriMenu(menu, ancora, { ritorno = document.activeElement, chiuso = null, primo = null } = {}) {
        chiudiMenu(false);
        menu.hidden = false;
        menu.style.left = "0px";
        menu.style.top = "0px";
        const m = menu.getBoundingClientRect();
        const w = document.documentElement.clientWidth, h = document.documentElement.clientHeight;
        const x = Math.max(4, Math.min(ancora.left, w - m.width - 4));
        const y = Math.max(4, Math.min(h - m.height - 4, ancora.bottom + 4 + m.height <= h ? ancora.bottom + 4 : ancora.top - 4 - m.height));
        menu.style.left = Math.round(x) + "px";
        menu.style.top = Math.round(y) + "px";
        aperto = { menu, ritorno, chiuso };
        const tutte = voci(menu);
        (primo && tutte.includes(/** @type {HTMLButtonElement} */ (primo)) ? /** @type {HTMLButtonElement} */ (primo) : tutte[0]).focus();
    }

    // Closes the open menu; with rimetti the focus goes back where it came from.
    function chiudiMenu(rimetti = true) {
        if (!aperto) return;
        const { menu, ritorno, chiuso } = aperto;
        aperto = null;
        menu.hidden = true;
        const r = /** @type {HTMLElement | null} */ (ritorno);
        if (rimetti && r && r.focus) r.focus({ preventScroll: true });
        if (chiuso) chiuso();
    }

    function menuAperto() {
        return aperto !== null;
    }

    ed.pagina.ascoltaQui("keydown", (e) => {
        if (!aperto || !aperto.menu.contains(/** @type {Node} */ (e.target))) return;
        const tutte = voci(aperto.menu);
        const i = tutte.indexOf(/** @type {HTMLButtonElement} */ (document.activeElement));
        let prossima = null;
        if (e.key === "ArrowDown" || e.key === "ArrowRight") prossima = tutte[(i + 1) % tutte.length];
        else if (e.key === "ArrowUp" || e.key === "ArrowLeft") prossima = tutte[(i - 1 + tutte.length) % tutte.length];
        else if (e.key === "Home") prossima = tutte[0];
        else if (e.key === "End") prossima = tutte[tutte.length - 1];
        else if (e.key === "Escape") chiudiMenu(true);
        else if (e.key === "Tab") chiudiMenu(true);
        else {
            // The page's single-key shortcuts (Delete, the letters) do not reach past an open menu;
            // Enter and Space keep their own action, a press of the item; Ctrl's shortcuts go on.
            if (!e.ctrlKey && !e.metaKey) e.stopPropagation();
            return;
        }
        if (prossima) prossima.focus();
        e.preventDefault();
        e.stopPropagation();
    }, true);

    // A chosen item: its own handler has run (it was registered before this one); the menu closes.
    ed.pagina.ascoltaQui("click", (e) => {
        const t = /** @type {Element} */ (e.target);
        if (aperto && t.closest && aperto.menu.contains(t) && t.closest('[role^="menuitem"]')) chiudiMenu(true);
    });

    // The button that opened the menu (a menu button) handles its own presses: one closes it.
    /** @param {EventTarget | null} t */
    function apritore(t) {
        const r = /** @type {NonNullable<typeof aperto>} */ (aperto).ritorno;
        return !!(t && r && r.hasAttribute && r.hasAttribute("aria-haspopup") && r.contains(/** @type {Node} */ (t)));
    }

    // The focus gone elsewhere (a click in a field, the keyboard of another program) closes it.
    ed.pagina.ascoltaQui("focusout", (e) => {
        if (!aperto || !aperto.menu.contains(/** @type {Node} */ (e.target))) return;
        const t = /** @type {Node | null} */ (e.relatedTarget);
        if (!(t && aperto.menu.contains(t)) && !apritore(t)) chiudiMenu(false);
    });

    // A press outside the menu closes it, and the press goes on to what it was on.
    // A press on the button that opened it is left to that button.
    ed.pagina.ascoltaQui("pointerdown", (e) => {
        if (aperto && !aperto.menu.contains(/** @type {Node} */ (e.target)) && !apritore(e.target)) chiudiMenu(false);
    }, true);

    return { apriMenu, chiudiMenu, menuAperto };
}
