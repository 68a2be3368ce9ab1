#pragma once
// Finds a way for the hole across one playground that keeps clear of obstacles: a breadth-first search
// over a fine grid, returned as a few straight legs. Used by the autoplay player.
#include <vector>

#include "platform/engine/Math.h"

struct Circle {
    Vector2 centre;  // x, z
    float radius;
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
    bool Blocked(Vector2 p, const std::vector<Circle>& keepOut) const;
    bool ClearLine(Vector2 a, Vector2 b, const std::vector<Circle>& keepOut) const;

    Vector2 _min, _max;
    float _cell;
    int _columns, _rows;
    std::vector<int> _parent;  // reused between searches
    std::vector<unsigned char> _blocked;
    std::vector<int> _queue;
    float _lastLength = 0;
};
