// The window opens a page set on a place after "#"; the page shows what was
// asked and names it in its title, which the window takes.
(function () {
    var name = document.querySelector("h1").textContent;
    function show() {
        var place = decodeURIComponent(location.hash.replace(/^#\/?/, ""));
        document.getElementById("place").textContent = place;
        document.title = place ? name + ": " + place : name;
    }
    window.addEventListener("hashchange", show);
    show();
})();
