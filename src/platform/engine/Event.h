#pragma once
// Multicast callback lists. Handlers are added with += (which returns an id) and removed with -= id.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using ListenerId = std::uint64_t;

// Main-thread event. Handlers added during an invocation are first called by the next one; a handler
// removed during an invocation is not called after its removal.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    ListenerId operator+=(Handler handler) {
        ListenerId id = _nextId++;
        (_invoking > 0 ? _added : _entries).push_back({id, std::move(handler)});
        return id;
    }

    void operator-=(ListenerId id) {
        for (auto* list : {&_entries, &_added})
            for (auto& entry : *list)
                if (entry.id == id) entry.id = 0;
        if (_invoking == 0) Compact();
    }

    void Invoke(Args... args) {
        ++_invoking;
        for (size_t i = 0; i < _entries.size(); ++i)
            if (_entries[i].id != 0) _entries[i].handler(args...);
        if (--_invoking == 0) {
            for (auto& entry : _added) _entries.push_back(std::move(entry));
            _added.clear();
            Compact();
        }
    }

    size_t Count() const {
        size_t n = 0;
        for (auto* list : {&_entries, &_added})
            for (const auto& entry : *list) n += entry.id != 0;
        return n;
    }

    void Clear() {
        for (auto* list : {&_entries, &_added})
            for (auto& entry : *list) entry.id = 0;
        if (_invoking == 0) Compact();
    }

private:
    struct Entry {
        ListenerId id;
        Handler handler;
    };

    void Compact() {
        std::erase_if(_entries, [](const Entry& e) { return e.id == 0; });
        std::erase_if(_added, [](const Entry& e) { return e.id == 0; });
    }

    std::vector<Entry> _entries;
    std::vector<Entry> _added;
    int _invoking = 0;
    ListenerId _nextId = 1;
};

// An event whose handlers may be added and removed on one thread while another thread invokes it.
// Each invocation calls the handlers present when it started.
template <class... Args>
class ConcurrentEvent {
public:
    using Handler = std::function<void(Args...)>;

    ListenerId operator+=(Handler handler) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<List>(*_entries);
        ListenerId id = _nextId++;
        next->push_back({id, std::make_shared<Handler>(std::move(handler))});
        _entries = std::move(next);
        return id;
    }

    void operator-=(ListenerId id) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<List>(*_entries);
        std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
        _entries = std::move(next);
    }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(_mutex);
            snapshot = _entries;
        }
        for (const auto& entry : *snapshot) (*entry.handler)(args...);
    }

    size_t Count() const {
        std::lock_guard lock(_mutex);
        return _entries->size();
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Handler> handler;
    };
    using List = std::vector<Entry>;

    mutable std::mutex _mutex;
    std::shared_ptr<const List> _entries = std::make_shared<List>();
    ListenerId _nextId = 1;
};
