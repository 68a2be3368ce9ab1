/*
 * Packs small RGBA pictures into one GL texture and keeps a copy of its texels in memory. Add
 * finds a place on a shelf, enlarging the atlas while there is none, then writes the picture with
 * its border to the copy and uploads the rows. Handles are indices into the slots and survive
 * moves. Remove frees room at a shelf's end at once and otherwise only counts it as lost. An Add
 * that finds no place while such area exists requests compaction, which BeginFrame carries out;
 * texel rectangles fetched earlier may then be out of date.
 */
#include "platform/ui/gl/UiAtlas.h"

#include <algorithm>
#include <cstring>

#include "platform/render/gl/GlApi.h"

namespace {

constexpr int BYTES = 4;
constexpr int LARGEST_SIZE = 4096;  // 64 MB of texture at most, far beyond any screen's labels

// With x 0 and y the height, this is also an image's size in bytes: Offset(0, 512, 512) is
// 1048576.
size_t Offset(int x, int y, int rowWidth) {
    return (static_cast<size_t>(y) * static_cast<size_t>(rowWidth) + static_cast<size_t>(x)) * BYTES;
}

int Padded(int size) {
    return size + 2 * UiAtlas::PADDING;
}

// A shelf this much taller than a picture still takes it rather than opening a new one.
bool CloseEnough(int shelfHeight, int height) {
    // For a height of 40 the slack is 40 / 4 + 2 = 12, so shelves from 40 to 52 texels take it; a
    // lower shelf never does.
    return shelfHeight >= height && shelfHeight - height <= height / 4 + 2;
}

}  // namespace

UiAtlas::UiAtlas() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The lower bound keeps the starting size valid even if the query leaves largest at 0.
    _maxSize = std::clamp(static_cast<int>(largest), INITIAL_SIZE, LARGEST_SIZE);
    _pixels.assign(Offset(0, _height, _width), 0);
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UploadAll();
}

UiAtlas::~UiAtlas() {
    glDeleteTextures(1, &_texture);
}

std::optional<int> UiAtlas::Add(int width, int height, std::span<const std::uint8_t> rgba) {
    // The size check on the span keeps Write from reading past its end; a longer span is accepted
    // and the rest ignored.
    if (width <= 0 || height <= 0 || Padded(width) > _maxSize || Padded(height) > _maxSize ||
        rgba.size() < Offset(0, height, width))
        return std::nullopt;
    Slot slot;
    slot.width = width;
    slot.height = height;
    while (!Place(slot)) {
        // Compacting here would move pictures whose texels this frame's quads may already hold, so
        // it is only requested and the atlas grows for now.
        if (_freedArea > 0) _compactWanted = true;
        if (!Grow(width)) return std::nullopt;
    }
    Write(slot, rgba);
    int handle;
    if (_freeHandles.empty()) {
        handle = static_cast<int>(_slots.size());
        _slots.push_back(slot);
    } else {
        // Handles are reused, so one that was removed may later name a different picture.
        handle = _freeHandles.back();
        _freeHandles.pop_back();
        _slots[static_cast<size_t>(handle)] = slot;
    }
    ++_live;
    return handle;
}

void UiAtlas::Remove(int handle) {
    Slot& slot = _slots.at(static_cast<size_t>(handle));
    // A slot that is already free is left alone, so that its handle is not put on the free list
    // twice.
    if (slot.shelf < 0) return;
    Shelf& shelf = _shelves[static_cast<size_t>(slot.shelf)];
    // The last picture on its shelf gives its room back at once: a label that changes reuses it.
    if (slot.x + Padded(slot.width) == shelf.used) {
        // With padded blocks 42 and 32 wide on a shelf, used is 74. Removing the second sets it
        // back to 42; removing the first instead adds 42 times its padded height to the freed
        // area. Room freed earlier to the left of the last picture stays lost until compaction.
        shelf.used = slot.x;
        // An emptied top shelf is dropped so that its rows can take another height. Only the last
        // one can go, since slots name their shelves by index.
        if (shelf.used == 0 && slot.shelf + 1 == static_cast<int>(_shelves.size())) _shelves.pop_back();
    } else {
        _freedArea += static_cast<long>(Padded(slot.width)) * Padded(slot.height);
    }
    slot.shelf = -1;
    _freeHandles.push_back(handle);
    --_live;
}

Rect UiAtlas::Texels(int handle) const {
    const Slot& slot = _slots.at(static_cast<size_t>(handle));
    // The border is left out, so a quad shows the picture alone and only linear sampling at its
    // edges reaches the copied texels.
    return {static_cast<float>(slot.x + PADDING), static_cast<float>(slot.y + PADDING),
            static_cast<float>(slot.width), static_cast<float>(slot.height)};
}

void UiAtlas::BeginFrame() {
    if (_compactWanted) Compact();
}

// Takes the lowest shelf that is close enough in height and has width left, else opens a new one
// above the last. When it returns false nothing has changed, so callers can enlarge the atlas and
// try again.
bool UiAtlas::Place(Slot& slot) {
    const int width = Padded(slot.width), height = Padded(slot.height);
    int best = -1;
    for (size_t i = 0; i < _shelves.size(); ++i) {
        const Shelf& shelf = _shelves[i];
        if (!CloseEnough(shelf.height, height) || shelf.used + width > _width) continue;
        if (best < 0 || shelf.height < _shelves[static_cast<size_t>(best)].height) best = static_cast<int>(i);
    }
    if (best < 0) {
        const int top = _shelves.empty() ? 0 : _shelves.back().y + _shelves.back().height;
        if (width > _width || top + height > _height) return false;
        _shelves.push_back({top, height, 0});
        best = static_cast<int>(_shelves.size()) - 1;
    }
    Shelf& shelf = _shelves[static_cast<size_t>(best)];
    slot.x = shelf.used;
    slot.y = shelf.y;
    slot.shelf = best;
    shelf.used += width;
    return true;
}

// Twice as wide when the picture is wider than the atlas, else twice as tall, or twice as wide once square
// again; only the size changes here.
bool UiAtlas::Enlarge(int pictureWidth) {
    if (_width >= _maxSize && _height >= _maxSize) return false;
    // From 512x512, narrow pictures lead to 512x1024, then 1024x1024, then 1024x2048; a picture
    // 700 wide makes 1024x512 at once.
    if ((Padded(pictureWidth) > _width || _height > _width || _height >= _maxSize) && _width < _maxSize)
        _width *= 2;
    else
        _height *= 2;
    return true;
}

// What it holds stays where it is.
bool UiAtlas::Grow(int pictureWidth) {
    const int oldWidth = _width, oldHeight = _height;
    if (!Enlarge(pictureWidth)) return false;
    std::vector<std::uint8_t> pixels(Offset(0, _height, _width), 0);
    // The copy goes row by row, because a new width moves each row's start in the buffer although
    // the texel coordinates stay.
    for (int y = 0; y < oldHeight; ++y)
        std::memcpy(&pixels[Offset(0, y, _width)], &_pixels[Offset(0, y, oldWidth)],
                    static_cast<size_t>(oldWidth) * BYTES);
    _pixels = std::move(pixels);
    UploadAll();
    return true;
}

// Packs what is still held anew, tallest first, so that freed room between pictures is usable again.
void UiAtlas::Compact() {
    // Both are reset before the attempt, so a packing that fails is not repeated each frame, only
    // after more room is freed and gets in the way again.
    _compactWanted = false;
    _freedArea = 0;
    std::vector<int> order;
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].shelf >= 0) order.push_back(static_cast<int>(i));
    // A shelf never takes a picture taller than itself, so starting with the tallest lets later
    // ones join shelves already open.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return _slots[static_cast<size_t>(a)].height > _slots[static_cast<size_t>(b)].height;
    });
    // The old slots serve twice: to restore the packing if it fails, and to find where each
    // picture's pixels are copied from.
    const std::vector<Slot> was = _slots;
    const std::vector<Shelf> wasShelves = _shelves;
    const int oldWidth = _width, oldHeight = _height;
    _shelves.clear();
    for (int handle : order) {
        Slot& slot = _slots[static_cast<size_t>(handle)];
        // Only slots, shelves and sizes change in this loop; the pixels stay put until each
        // picture has a place, which is what makes going back possible.
        while (!Place(slot))
            if (!Enlarge(slot.width)) {  // packed another way it may not fit: keep the old packing
                _slots = was;
                _shelves = wasShelves;
                _width = oldWidth;
                _height = oldHeight;
                return;
            }
    }
    ++_compactions;
    std::vector<std::uint8_t> before = std::move(_pixels);
    _pixels.assign(Offset(0, _height, _width), 0);
    for (int handle : order) {
        const Slot& slot = _slots[static_cast<size_t>(handle)];
        const Slot& old = was[static_cast<size_t>(handle)];
        // The whole padded block is moved, so the border comes along and need not be made again.
        const size_t rowBytes = static_cast<size_t>(Padded(slot.width)) * BYTES;
        for (int row = 0; row < Padded(slot.height); ++row)
            std::memcpy(&_pixels[Offset(slot.x, slot.y + row, _width)],
                        &before[Offset(old.x, old.y + row, oldWidth)], rowBytes);
    }
    UploadAll();
}

// The picture with a border copied from its own edges.
void UiAtlas::Write(const Slot& slot, std::span<const std::uint8_t> rgba) {
    for (int row = 0; row < Padded(slot.height); ++row) {
        // For a height of 10 and a border of 1, rows 0 to 11 read picture rows 0, 0, 1 and so on
        // up to 9, 9; columns work the same way.
        const int fromRow = std::clamp(row - PADDING, 0, slot.height - 1);
        std::uint8_t* out = &_pixels[Offset(slot.x, slot.y + row, _width)];
        for (int column = 0; column < Padded(slot.width); ++column) {
            const int fromColumn = std::clamp(column - PADDING, 0, slot.width - 1);
            std::memcpy(out + static_cast<size_t>(column) * BYTES,
                        &rgba[Offset(fromColumn, fromRow, slot.width)], BYTES);
        }
    }
    UploadRows(slot.y, Padded(slot.height));
}

void UiAtlas::UploadAll() {
    glBindTexture(GL_TEXTURE_2D, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The storage is replaced under the same texture name, so quads already collected with that
    // name draw from the enlarged atlas.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // GL's default, which other uploads may rely on
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Whole rows, so that the copy needs no row length of its own.
void UiAtlas::UploadRows(int y, int rows) {
    glBindTexture(GL_TEXTURE_2D, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, _width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                    &_pixels[Offset(0, y, _width)]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}
