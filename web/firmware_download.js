// Fetching the manifest and the image it names: same origin only, bounded in time and size
// (the bounds are the module's, src/manifest/manifest_limits.h), with progress as it arrives.

// Where ?manifest= points, resolved against the page; null when it is on another origin (the
// Content-Security-Policy would refuse the fetch too, but the user should hear why).
export function manifestUrl(search, pageLocation) {
  const asked = new URLSearchParams(search).get('manifest');
  if (asked === null) return undefined;
  let url;
  try {
    url = new URL(asked, pageLocation.href);
  } catch {
    return null;
  }
  return url.origin === pageLocation.origin ? url : null;
}

// A failed fetch: reason 'timeout', 'too-large', 'http' (with status) or 'network'.
export class DownloadError extends Error {
  constructor(reason, status = 0) {
    super(reason);
    this.reason = reason;
    this.status = status;
  }
}

// The whole body of `url` as bytes, or a DownloadError. onProgress(received, total) as it
// arrives (total 0 when the server does not say).
export async function fetchBounded(url, { maxBytes, timeoutMs, onProgress = () => {} }) {
  const abort = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    abort.abort();
  }, timeoutMs);
  try {
    const response = await fetch(url, { signal: abort.signal, cache: 'no-store', credentials: 'same-origin' });
    if (!response.ok) throw new DownloadError('http', response.status);
    const total = Number(response.headers.get('content-length') ?? 0);
    if (total > maxBytes) throw new DownloadError('too-large');
    const reader = response.body.getReader();
    const pieces = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      received += value.length;
      if (received > maxBytes) {
        abort.abort();
        throw new DownloadError('too-large');
      }
      pieces.push(value);
      onProgress(received, total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  } catch (error) {
    if (error instanceof DownloadError) throw error;
    throw new DownloadError(timedOut ? 'timeout' : 'network');
  } finally {
    clearTimeout(timer);
  }
}
