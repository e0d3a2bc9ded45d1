#pragma once
// An intrusive doubly linked list {first, last} over nodes that carry their
// own `next` and `prev` links (disks, computers, holders).
#include <cstddef>

template <typename T>
struct da_list {
    T* first = nullptr;
    T* last = nullptr;

    bool contains(const T* node) const {
        for (T* n = first; n; n = n->next)
            if (n == node)
                return true;
        return false;
    }

    // Inserts after `after`; none inserts at the front.
    void insert_after(T* after, T* node) {
        node->prev = after;
        node->next = after ? after->next : first;
        if (node->next)
            node->next->prev = node;
        else
            last = node;
        if (after)
            after->next = node;
        else
            first = node;
    }

    void push_front(T* node) { insert_after(nullptr, node); }
    void push_back(T* node) { insert_after(last, node); }

    // A node that is not in this list is left alone.
    void unlink(T* node) {
        if (!node || !contains(node))
            return;
        (node->prev ? node->prev->next : first) = node->next;
        (node->next ? node->next->prev : last) = node->prev;
        node->next = node->prev = nullptr;
    }

    // 1-based; none past the end.
    T* nth(std::size_t index) const {
        if (index == 0)
            return nullptr;
        T* n = first;
        while (n && --index)
            n = n->next;
        return n;
    }

    std::size_t count() const {
        std::size_t c = 0;
        for (T* n = first; n; n = n->next)
            ++c;
        return c;
    }

    // Deletes every node, from the back.
    void delete_all() {
        while (T* node = last) {
            unlink(node);
            delete node;
        }
    }
};
