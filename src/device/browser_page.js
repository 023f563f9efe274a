// The page's side of the browser device (device/browser_page.cpp): the
// page's script hands the module a `zorPage` object with write(bytes),
// read(capacity, timeoutMs, deliver) and now(); a read that has nothing yet
// suspends the program until the page delivers.
mergeInto(LibraryManager.library, {
  zor_page_write: function (bytes, length) {
    Module['zorPage'].write(HEAPU8.slice(bytes, bytes + length));
  },
  zor_page_now: function () {
    return Module['zorPage'].now();
  },
  zor_page_read__deps: ['$Asyncify'],
  zor_page_read: function (buffer, capacity, timeoutMs) {
    var page = Module['zorPage'];
    function copy(data) {
      var n = Math.min(data.length, capacity);
      HEAPU8.set(data.subarray(0, n), buffer);
      return n;
    }
    var ready = page.take(capacity);
    if (ready !== null || timeoutMs === 0) return ready === null ? 0 : copy(ready);
    return Asyncify.handleSleep(function (wakeUp) {
      page.wait(timeoutMs, function () {
        var data = page.take(capacity);
        wakeUp(data === null ? 0 : copy(data));
      });
    });
  },
});
