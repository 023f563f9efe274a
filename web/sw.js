// The offline page's service worker: every file of the site in a cache
// named by the release (the build writes the name and the list), so that
// after the first visit the page loads with no network, and an update
// brings a new cache whole and removes the old one. The page's settings
// (config.js) come from the network when it is there, so that a publisher's
// change reaches the phones; otherwise from the cache.
'use strict';

var CACHE = '@CACHE@';
var FILES = @FILES@;
var PREFIX = 'zorhelp-offline-';

self.addEventListener('install', function (event) {
  event.waitUntil(cache().then(function (opened) { return opened.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name !== CACHE && name.indexOf(PREFIX) === 0; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The cache, opened once for every request.
var opened = null;
function cache() {
  if (!opened) opened = caches.open(CACHE);
  return opened;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var settings = new URL(request.url).pathname.slice(-'/config.js'.length) === '/config.js';
  event.respondWith(cache().then(function (cache) {
    var cached = cache.match(request, { ignoreSearch: true });
    if (!settings) return cached.then(function (hit) { return hit || fetch(request); });
    return fetch(request).then(function (response) {
      if (response.ok) cache.put(request, response.clone());
      return response;
    }).catch(function () { return cached; });
  }));
});
