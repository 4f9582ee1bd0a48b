// Preview only, never bundled: a stand-in for the desktop shell's bridge so
// the built page can be opened in a plain browser. Query options:
//   ?lang=en|zh-CN|auto  the stored language (default auto)
//   ?sys=zh_CN.UTF-8     what get_system_locale answers (default en)
(function () {
  const q = new URLSearchParams(location.search);
  const lang = q.get("lang") || "auto";
  const sys = q.get("sys") || "en";
  const now = new Date();
  const iso = (d) => d.toISOString().slice(0, 19) + "+00:00";
  const projects = [
    { id: "p1", name: "Kelvarion", icon: "🚀", description: "Desktop tracker", priority: 0, status: "live", isDefault: false, isCore: true, createdAt: iso(now), updatedAt: iso(now), launchedAt: iso(now), archivedAt: null, archivedFromStatus: null, totalScore: 545 },
    { id: "p0", name: "Default", icon: "📁", description: "", priority: 1, status: "active", isDefault: true, isCore: false, createdAt: iso(now), updatedAt: iso(now), launchedAt: null, archivedAt: null, archivedFromStatus: null, totalScore: 30 },
  ];
  const replies = {
    get_language: lang,
    get_system_locale: sys,
    is_qor_build: true,
    qor_status: { qorBuild: true, serverUrl: "https://qor.example", loggedIn: false, unlocked: false, e2e: false, email: null, deviceId: "" },
    list_projects: projects,
    list_tasks: [],
    get_system_achievements: [],
    get_update_capability: "full",
    "plugin:app|version": "0.5.0-qor.1",
  };
  const listeners = {};
  window.__KELVARION__ = {
    invoke(name, args) {
      console.log("invoke", name, JSON.stringify(args));
      if (name === "set_language") return Promise.resolve(null);
      if (name in replies) return Promise.resolve(replies[name]);
      return Promise.reject("preview: no reply for " + name);
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return () => {};
    },
    emit(event, payload) {
      (listeners[event] || []).forEach((h) => h(payload));
    },
  };
})();
