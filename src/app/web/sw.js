// The page's service worker: keeps the whole game in a cache of its own so
// that it starts and plays without a network. scripts/build-web fills in the
// build's content hash and its files; a new build is therefore a new worker,
// which the browser installs beside the running one, and the page offers a
// restart once it is ready.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'tarnwell-' + BUILD;
const PREFIX = 'tarnwell-';

// The files relative to this worker's folder, the page itself as "./" too.
const scope = new URL('./', self.location).href;
const cached = new Set(FILES.map((f) => new URL(f, scope).href).concat([scope]));

self.addEventListener('install', (event) => {
  // Through the HTTP cache, which the page's own downloads have filled: the
  // hashed files are this build's by their names and are taken from it
  // without a word to the server; the rest are sent "no-cache", so they are
  // asked again and come back as a 304 when the page already has them. The
  // page is asked under the address it was loaded from.
  // All are in before any is kept, as cache.addAll would have it.
  event.waitUntil(Promise.all(FILES.map((f) => fetch(f === 'index.html' ? scope : f).then((response) => {
    if (!response.ok) throw new Error(f + ': ' + response.status);
    return response;
  }))).then((responses) => caches.open(CACHE).then((cache) =>
    Promise.all(responses.map((response, i) => cache.put(new URL(FILES[i], scope).href, response))))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n)))));
});

// The page's restart button: the waiting worker takes over at once, and the
// page reloads when it has.
self.addEventListener('message', (event) => {
  if (event.data === 'activate') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // Only the game's own files; the level service and everything else go to
  // the network as if there were no worker.
  const key = url.href === scope ? new URL('index.html', scope).href : url.href;
  if (!cached.has(url.href)) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(key).then((hit) => hit || fetch(request))));
});
