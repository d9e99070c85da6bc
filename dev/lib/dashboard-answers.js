// The scripting object's answers for the dashboard page in a browser that
// has no dashboard behind it: what VDDASHBOARD answers with the suite's
// antivirus, firewall and privacy applications installed (the fixture of the
// dashboard's whole-program tests), online, with news and an OEM logo. Used
// by dev/dashboard-screenshot only.
var VDDASHBOARD = (function () {
    var apps = [
        {AppId: "KDR", AppName: "AntiVirus", TabText: "AntiVirus", HomePage: "kdr.htm", Help: "kdr-help.htm",
         TabImage: "kdr_tab.gif", SelTabImage: "kdr_sel.gif",
         Content: "New virus signatures are ready: 14 threats found this week are now recognised."},
        {AppId: "TWL", AppName: "Firewall", TabText: "Firewall", HomePage: "twl.htm", Help: "",
         TabImage: "twl_tab.gif", SelTabImage: "twl_sel.gif", Content: ""},
        {AppId: "JYN", AppName: "Privacy Service", TabText: "Privacy", HomePage: "jyn.htm", Help: "",
         TabImage: "jyn_tab.gif", SelTabImage: "jyn_sel.gif", Content: ""}
    ];
    var scores = {"": 82, kdr: 95, twl: 80, jyn: 70};
    function find(which) {
        if (typeof which == "number") return apps[which];
        for (var i = 0; i < apps.length; i++)
            if (apps[i].AppId.toLowerCase() == String(which).toLowerCase()) return apps[i];
        return undefined;
    }
    return {
        NumberOfApplications: function () { return apps.length; },
        GetApplicationInfo: function (which, type) {
            if (String(type).toLowerCase() == "defaultsecuritynews")
                return "Vandrel Bastion 4.2 is here: faster scans and a quieter firewall.";
            var app = find(which);
            if (!app) return undefined;
            for (var key in app) if (key.toLowerCase() == String(type).toLowerCase()) return app[key];
            throw new Error("invalid info type");
        },
        ShowUpdateUI: function () { },
        GetOEMInfo: function (type) { return "Partner Edition"; },
        GetInternetConnectedState: function () { return 1; },
        scores: scores
    };
})();

// The security index box, which the page's VBScript block writes from the
// page's own security index object; a browser without VBScript gets it here.
document.addEventListener("DOMContentLoaded", function () {
    var match = /[?&]appid=([^&]*)/i.exec(location.search);
    var id = match ? match[1].toLowerCase() : "";
    var box = document.createElement("div");
    box.className = "index";
    box.innerHTML = '<div class="score" id="index">' + VDDASHBOARD.scores[id] + '</div>' +
        (id ? '<div class="overall">Security index</div><div class="overall" id="overall">Overall: ' +
              VDDASHBOARD.scores[""] + '</div>' : '<div class="overall">Security index of this computer</div>');
    document.body.appendChild(box);
});
