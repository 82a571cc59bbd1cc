// The launcher's page queries, shared by the demo pages.
(function () {
  function query(text, onAnswer) {
    if (typeof window.mbQuery === 'function')
      window.mbQuery(0, text, onAnswer || null);
  }
  window.launcher = {
    // Drags the launcher's window while the left button is down.
    dragBy: function (element) {
      element.addEventListener('mousedown', function (e) {
        if (e.button === 0 && e.target === element) query('DragWnd');
      });
    },
    close: function () { query('CloseWnd'); },
    openNotice: function () { query('openNotice'); },
    // Calls back with true on a high-resolution screen.
    isHighResolution: function (callback) {
      query('isHighResolution', function (customMsg, answer) {
        callback(answer === 'True');
      });
    }
  };
})();
