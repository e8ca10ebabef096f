#pragma once

// The page bridge in two halves.
//
// The page-world half defines NativeLogin and DownSomething on every frame's
// window. It only counts the arguments and dispatches a DOM event carrying
// them as a JSON string: it holds no privilege, so a page that replaces or
// imitates it gains nothing.
//
// The isolated-world half is the only code that can reach the helper's
// message handler (registered in the isolated world, invisible to pages). It
// forwards each event together with its own frame's address, read in a world
// the page cannot touch, so the helper and the program can check who sent it.

namespace BridgeScripts
{
    inline constexpr const char* worldName = "zuv-bridge";
    inline constexpr const char* handlerName = "zuvBridge";

    inline constexpr const char* pageWorld = R"JS(
(function () {
    var dispatch = EventTarget.prototype.dispatchEvent, Custom = CustomEvent, stringify = JSON.stringify, doc = document;
    function send (name, args) {
        var texts = [];
        for (var i = 0; i < args.length; ++i) texts.push (String (args[i]));
        dispatch.call (doc, new Custom ("zuv-bridge", { detail: stringify ({ name: name, args: texts }) }));
    }
    window.NativeLogin = function () {
        if (arguments.length !== 3) return 2;
        send ("login_msg", arguments);
        return 0;
    };
    window.DownSomething = function () {
        if (arguments.length !== 3) return 2;
        send ("DownSomething", arguments);
        return 0;
    };
})();
)JS";

    inline constexpr const char* isolatedWorld = R"JS(
document.addEventListener ("zuv-bridge", function (event) {
    var request;
    try { request = JSON.parse (String (event.detail)); } catch (e) { return; }
    if (! request || typeof request.name !== "string" || ! Array.isArray (request.args) || request.args.length !== 3)
        return;
    window.webkit.messageHandlers.zuvBridge.postMessage (JSON.stringify ({
        name: request.name,
        args: request.args.map (String),
        frame: document.location.href
    }));
}, true);
)JS";
}
