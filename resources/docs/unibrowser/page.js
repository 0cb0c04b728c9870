// The window opens a page set on a place after "#"; the page shows what was
// asked and names it in its title, which the window takes. A page set that
// ships its pages (pages.js, KIV_PAGES by place) shows the page of the
// place: "documentation/<name>" (a ".kivvig.xml" or ".kivtut.xml" name is
// the same page) or "kivobject/<page>".
(function () {
    var name = document.querySelector("h1").textContent;
    function pageOf(place) {
        if (typeof KIV_PAGES === "undefined")
            return null;
        var key = place.replace(/^documentation\//, "").replace(/\.kiv(vig|tut)\.xml$/, "");
        return KIV_PAGES[key] || null;
    }
    function show() {
        var place = decodeURIComponent(location.hash.replace(/^#\/?/, ""));
        var shown = document.getElementById("place");
        var page = pageOf(place);
        if (page) {
            shown.innerHTML = page.html;
            document.title = page.title === name ? name : name + ": " + page.title;
        } else {
            shown.textContent = place;
            if (typeof KIV_PAGES !== "undefined" && place)
                shown.textContent = "No page for " + place;
            document.title = place ? name + ": " + place : name;
        }
        window.scrollTo(0, 0);
    }
    window.addEventListener("hashchange", show);
    show();
})();
