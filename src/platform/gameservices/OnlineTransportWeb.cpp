// The online client's requests in the browser: emscripten's fetch, asynchronous, its callbacks on the
// page's main thread (the game loop's). An answer is queued like the desktop worker's and handed to
// the game at the next Tick, so callers see the same later-frame promise on both builds.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gameservices/OnlineGameServices.h"

namespace eng {
namespace {

// What one request carries to its callback: the client, the header strings fetch points into, the
// body, and what to do with the answer.
struct InFlight {
    OnlineGameServices* owner = nullptr;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    std::string body;
    std::function<void(int, std::string)> done;
};

} // namespace

void OnlineGameServices::StartTransport() {}

void OnlineGameServices::StopTransport() {
    // Closing a fetch under way cancels it; its callback never runs, so its ticket goes here.
    auto fetches = std::move(_fetches);
    _fetches.clear();
    for (emscripten_fetch_t* f : fetches) {
        delete static_cast<InFlight*>(f->userData);
        emscripten_fetch_close(f);
    }
}

void OnlineGameServices::Fetched(emscripten_fetch_t* fetch) {
    std::unique_ptr<InFlight> ticket(static_cast<InFlight*>(fetch->userData));
    OnlineGameServices* self = ticket->owner;
    // A blocked request (the server down, or not allowing this page's origin) has status 0: no answer.
    const int status = fetch->status;
    std::string body(fetch->data ? fetch->data : "", fetch->data ? size_t(fetch->numBytes) : 0);
    auto& list = self->_fetches;
    list.erase(std::remove(list.begin(), list.end(), fetch), list.end());
    emscripten_fetch_close(fetch);
    self->_answers.push_back(
        [done = std::move(ticket->done), status, body = std::move(body)] { done(status, body); });
}

void OnlineGameServices::Send(Job job) {
    if (_host.empty()) {
        _answers.push_back([done = std::move(job.done)] { done(Reply{}); });
        return;
    }
    auto ticket = std::make_unique<InFlight>();
    ticket->owner = this;
    if (!job.body.empty())
        ticket->headerText.insert(ticket->headerText.end(), {"Content-Type", "application/json"});
    if (!job.token.empty())
        ticket->headerText.insert(ticket->headerText.end(), {"Authorization", "Bearer " + job.token});
    for (const std::string& h : ticket->headerText) ticket->headers.push_back(h.c_str());
    ticket->headers.push_back(nullptr);
    ticket->body = std::move(job.body);
    ticket->done = [done = std::move(job.done)](int status, std::string body) {
        done(Reply{status, std::move(body)});
    };

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, job.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = ticket->headers.data();
    if (!ticket->body.empty()) {
        attr.requestData = ticket->body.data();
        attr.requestDataSize = ticket->body.size();
    }
    attr.timeoutMSecs = 5000;
    attr.onsuccess = &OnlineGameServices::Fetched;
    attr.onerror = &OnlineGameServices::Fetched;
    attr.userData = ticket.get();
    const std::string url = _origin + job.path;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    ticket.release();
    if (fetch) _fetches.push_back(fetch);
}

} // namespace eng
#endif
