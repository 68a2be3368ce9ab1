#include "app/RoutePlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The parent of a border cell: taken for a cell already reached, so the search never steps onto it.
constexpr int BORDER = std::numeric_limits<int>::max();

// The part of a circle's test that a straight line may skip: every point of the segment lies further out
// than the radius, by more than rounding could ever move a point sampled along it.
bool SegmentMisses(Vector2 a, Vector2 b, const Circle& c) {
    constexpr float SLACK = 1e-3f;
    const Vector2 ab = b - a;
    const float length2 = ab.SqrMagnitude();
    const float t = length2 > 0 ? std::clamp(Vector2::Dot(c.centre - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    const float reach = c.radius + SLACK;
    return (c.centre - (a + ab * t)).SqrMagnitude() > reach * reach;
}
}  // namespace

RoutePlanner::RoutePlanner(Vector2 min, Vector2 max, float cell)
    : _min(min),
      _max(max),
      _cell(cell),
      _columns(std::max(1, static_cast<int>(std::ceil((max.x - min.x) / cell)) + 1)),
      _rows(std::max(1, static_cast<int>(std::ceil((max.y - min.y) / cell)) + 1)),
      _stride(_columns + 2) {}

RoutePlanner::Cell RoutePlanner::CellOf(Vector2 p) const {
    int x = static_cast<int>(std::lround((p.x - _min.x) / _cell));
    int z = static_cast<int>(std::lround((p.y - _min.y) / _cell));
    return {std::clamp(x, 0, _columns - 1), std::clamp(z, 0, _rows - 1)};
}

Vector2 RoutePlanner::CentreOf(Cell c) const {
    return {std::min(_min.x + c.x * _cell, _max.x), std::min(_min.y + c.z * _cell, _max.y)};
}

bool RoutePlanner::ClearLine(Vector2 a, Vector2 b, const std::vector<Circle>& keepOut) const {
    // Points half a cell apart are tested, circle by circle, skipping the circles the segment passes well
    // clear of.
    int steps = std::max(1, static_cast<int>(Vector2::Distance(a, b) / (_cell * 0.5f)));
    for (const Circle& c : keepOut) {
        if (SegmentMisses(a, b, c)) continue;
        for (int i = 0; i <= steps; ++i)
            if ((Vector2::Lerp(a, b, static_cast<float>(i) / steps) - c.centre).SqrMagnitude() <
                c.radius * c.radius)
                return false;
    }
    return true;
}

void RoutePlanner::MarkBlocked(const std::vector<Circle>& keepOut) {
    if (_hasMarks && keepOut == _marked) return;
    _marked = keepOut;
    _hasMarks = true;
    _searchedFrom = -1;
    _blocked.assign(static_cast<size_t>(_stride * (_rows + 2)), 0);
    // Only the cells around each circle can lie inside it; the test is the one Blocked makes.
    for (const Circle& c : keepOut) {
        const Cell low = CellOf({c.centre.x - c.radius, c.centre.y - c.radius});
        const Cell high = CellOf({c.centre.x + c.radius, c.centre.y + c.radius});
        for (int z = std::max(0, low.z - 1); z <= std::min(_rows - 1, high.z + 1); ++z)
            for (int x = std::max(0, low.x - 1); x <= std::min(_columns - 1, high.x + 1); ++x)
                if ((CentreOf({x, z}) - c.centre).SqrMagnitude() < c.radius * c.radius)
                    _blocked[static_cast<size_t>(IndexOf({x, z}))] = 1;
    }
}

void RoutePlanner::Search(int startIndex) {
    if (_searchedFrom == startIndex) return;
    _searchedFrom = startIndex;
    _parent.assign(_blocked.size(), -1);
    const int last = _rows + 1;
    for (int x = 0; x < _stride; ++x)
        _parent[static_cast<size_t>(x)] = _parent[static_cast<size_t>(last * _stride + x)] = BORDER;
    for (int z = 1; z < last; ++z)
        _parent[static_cast<size_t>(z * _stride)] = _parent[static_cast<size_t>(z * _stride + _stride - 1)] =
            BORDER;
    _queue.clear();
    _queue.push_back(startIndex);
    _head = 0;
    _parent[static_cast<size_t>(startIndex)] = startIndex;
    _startBlocked = _blocked[static_cast<size_t>(startIndex)];
}

bool RoutePlanner::Reach(int goalIndex) {
    // Each cell keeps the parent it was first reached from, so a search carried on for a later goal leaves
    // the paths to the goals reached before as they were.
    static constexpr int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1}, DZ[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    int steps[8];
    for (int k = 0; k < 8; ++k) steps[k] = DZ[k] * _stride + DX[k];
    while (_parent[static_cast<size_t>(goalIndex)] < 0 && _head < _queue.size()) {
        int index = _queue[_head++];
        bool inside = _blocked[static_cast<size_t>(index)];
        for (int step : steps) {
            int next = index + step;
            // Inside a keep-out circle (only where the start was) any move is allowed, to get out.
            if (_parent[static_cast<size_t>(next)] >= 0 ||
                (_blocked[static_cast<size_t>(next)] && !(_startBlocked && inside)))
                continue;
            _parent[static_cast<size_t>(next)] = index;
            _queue.push_back(next);
        }
    }
    return _parent[static_cast<size_t>(goalIndex)] >= 0;
}

std::vector<Vector2> RoutePlanner::Route(Vector2 from, Vector2 to, const std::vector<Circle>& keepOut) {
    _lastLength = std::numeric_limits<float>::infinity();
    MarkBlocked(keepOut);
    Cell start = CellOf(from), goal = CellOf(to);
    const int startIndex = IndexOf(start), goalIndex = IndexOf(goal);
    if (_blocked[static_cast<size_t>(goalIndex)]) return {};
    Search(startIndex);
    if (!Reach(goalIndex)) return {};

    std::vector<Vector2>& cells = _cells;
    cells.clear();
    for (int index = goalIndex; index != startIndex; index = _parent[static_cast<size_t>(index)])
        cells.push_back(CentreOf(CellAt(index)));
    std::reverse(cells.begin(), cells.end());
    if (!cells.empty())
        cells.back() = to;
    else
        cells.push_back(to);

    // Straighten: keep only the points where a direct line would cross a keep-out circle.
    std::vector<Vector2> legs;
    Vector2 anchor = from;
    for (size_t i = 0; i < cells.size(); ++i) {
        bool last = i + 1 == cells.size();
        if (last || !ClearLine(anchor, cells[i + 1], keepOut)) {
            legs.push_back(cells[i]);
            anchor = cells[i];
        }
    }
    _lastLength = 0;
    Vector2 previous = from;
    for (Vector2 p : legs) {
        _lastLength += Vector2::Distance(previous, p);
        previous = p;
    }
    return legs;
}
