#pragma once
// Finds a way for the hole across one playground that keeps clear of obstacles: a breadth-first search
// over a fine grid, returned as a few straight legs. Used by the autoplay player. Routes from one start
// among the same circles share one search.
#include <vector>

#include "platform/engine/Math.h"

struct Circle {
    Vector2 centre;  // x, z
    float radius;
    bool operator==(const Circle&) const = default;
};

class RoutePlanner {
public:
    // The rectangle the hole's centre may use (x, z), and the grid cell size.
    RoutePlanner(Vector2 min, Vector2 max, float cell = 0.1f);

    // Legs from `from` to `to` whose points all stay outside every circle, the last point being `to`.
    // Empty when `to` cannot be reached. A start inside a circle may leave it by the shortest way.
    std::vector<Vector2> Route(Vector2 from, Vector2 to, const std::vector<Circle>& keepOut);
    // Path length of the last route found, in world units; infinity when none.
    float LastLength() const { return _lastLength; }

private:
    struct Cell {
        int x, z;
    };
    Cell CellOf(Vector2 p) const;
    Vector2 CentreOf(Cell c) const;
    // Cells are kept with a border of one cell all round, which the search never enters: it needs no bounds
    // checks.
    int IndexOf(Cell c) const { return (c.z + 1) * _stride + c.x + 1; }
    Cell CellAt(int index) const { return {index % _stride - 1, index / _stride - 1}; }
    bool ClearLine(Vector2 a, Vector2 b, const std::vector<Circle>& keepOut) const;
    // Marks the cells whose centre lies inside a circle, unless these are the circles marked last.
    void MarkBlocked(const std::vector<Circle>& keepOut);
    // Starts a breadth-first search from the start, unless the search under way began there.
    void Search(int startIndex);
    // Carries the search on until it reaches the goal or has nothing left; true when the goal was reached.
    bool Reach(int goalIndex);

    Vector2 _min, _max;
    float _cell;
    int _columns, _rows;
    int _stride;               // _columns and the border
    std::vector<int> _parent;  // reused between searches; border cells hold BORDER
    std::vector<unsigned char> _blocked;
    std::vector<int> _queue;
    size_t _head = 0;  // the next cell of _queue to search from
    bool _startBlocked = false;
    std::vector<Circle> _marked;  // the circles _blocked was made for, once _hasMarks
    bool _hasMarks = false;
    int _searchedFrom = -1;       // the start cell of the search in _parent, or -1
    std::vector<Vector2> _cells;  // reused
    float _lastLength = 0;
};
