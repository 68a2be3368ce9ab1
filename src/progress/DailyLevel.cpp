/*
 * Builds a level from nothing but a calendar day and the rules: the day's number seeds one random
 * generator and also sets the difficulty. GenerateDailyLevel() turns the difficulty into two stage
 * plans, and Stage() lays each one out, obstacles first and then the items that have to keep clear
 * of them. The arrangement functions only propose points; Stage() decides which are used. At the
 * end, items beyond what the rules' pools hold are removed. All draws come from the one generator
 * in sequence, so adding, dropping or reordering a draw changes everything laid after it.
 */
#include "progress/DailyLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "ground/GroundGenerator.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float WIDTH = GroundGenerator::PLAYGROUND_WIDTH;
constexpr float X_MIN = 0.55f, X_MAX = WIDTH - 0.55f;  // where item centres may stand
constexpr float LETTER_CELL = 0.6f;
// Small enough for neighbouring letter cells: a cube of 0.38 reaches 0.274, so two of them and the
// 0.04 gap that Stage() asks for need 0.587, just under LETTER_CELL.
constexpr float LETTER_SIZE_MIN = 0.28f, LETTER_SIZE_MAX = 0.38f;

struct Range {
    float lo, hi;
};
constexpr Range FIRST{0, GroundGenerator::PLAYGROUND_HEIGHT};
// As long as the first playground, and starting GROUNDS_OFFSET beyond its end.
constexpr Range SECOND{FIRST.hi + GroundGenerator::GROUNDS_OFFSET,
                       2 * FIRST.hi + GroundGenerator::GROUNDS_OFFSET};

// A generator of its own, the same on every machine (the standard distributions are not).
class DayRandom {
public:
    explicit DayRandom(std::uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    // One SplitMix64 step: the state advances by a fixed odd constant and a mixed copy of it is
    // returned, with unsigned overflow wrapping as intended. The result is at least 0 and below 1.
    double Next() {
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The shift leaves 53 bits, as many as a double holds exactly, so the scaling cannot round
        // up to 1.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
    // The value is narrowed to float, which can round it up to 1, so b itself may come out.
    float Uniform(float a, float b) { return a + (b - a) * static_cast<float>(Next()); }
    // The list must not be empty, or size() - 1 would wrap around. The min keeps the index on the
    // list whatever the product rounds to.
    template <class T>
    const T& Choice(const std::vector<T>& from) {
        return from[std::min(from.size() - 1,
                             static_cast<size_t>(Next() * static_cast<double>(from.size())))];
    }

private:
    std::uint64_t _state;
};

// A proposed place on the ground, with its yaw in degrees.
struct Point {
    float x, z, yaw;
};
// The area offered to an arrangement: X_MIN to X_MAX across and one band along z. An arrangement
// may return fewer points than asked for, or some outside the box; Stage() fills up the first and
// filters the second.
struct Box {
    float x0, z0, x1, z1;
};
using Arrangement = std::function<std::vector<Point>(DayRandom&, Box, int, float)>;

// The radius of a circle around the item seen from above. Half the diagonal of a unit square is
// about 0.707, so 0.72 covers a square base at any yaw.
float Reach(Level::Item shape, float s) {
    return s * (shape == Level::Item::Sphere || shape == Level::Item::Cylinder ? 0.5f : 0.72f);
}

float Degrees(float radians) {
    return radians * 180.0f / PI;
}

// A centred grid, wider than deep where the box allows. For 10 items the square root of 14 rounds
// up to 4 columns, giving lines of 4, 4 and 2; a narrow box lowers the columns, though never below
// 2.
std::vector<Point> Rows(DayRandom&, Box b, int n, float step) {
    const float across = step * 1.35f;
    const int cols = std::max(2, std::min(static_cast<int>((b.x1 - b.x0) / across) + 1,
                                          static_cast<int>(std::ceil(std::sqrt(n * 1.4f)))));
    const int lines = (n + cols - 1) / cols;
    const float left = (b.x0 + b.x1) / 2 - static_cast<float>(cols - 1) * across / 2;
    // When the lines are too deep for the box, they start at its near edge and run over the far
    // one.
    const float nearZ = std::max(b.z0, (b.z0 + b.z1) / 2 - static_cast<float>(lines - 1) * step / 2);
    std::vector<Point> points;
    for (int r = 0; r < lines; ++r)
        for (int c = 0; c < cols && static_cast<int>(points.size()) < n; ++c)
            points.push_back(
                {left + static_cast<float>(c) * across, nearZ + static_cast<float>(r) * step, 0});
    return points;
}

std::vector<Point> Checker(DayRandom&, Box b, int n, float step) {
    // Diagonal neighbours end up 0.75 * 1.414 = 1.06 steps apart, still more than one step.
    const float half = step * 0.75f;  // diagonal neighbours only, so the squares can be closer than a row's
    std::vector<Point> points;
    const int rows = static_cast<int>((b.z1 - b.z0) / half) + 1,
              cols = static_cast<int>((b.x1 - b.x0) / half) + 1;
    // Fills from the near edge and stops at n, so a small number leaves the far part of the box
    // empty.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols && static_cast<int>(points.size()) < n; ++c)
            if ((r + c) % 2 == 0)
                points.push_back(
                    {b.x0 + static_cast<float>(c) * half, b.z0 + static_cast<float>(r) * half, 45});
    return points;
}

// Concentric rings from the outside inward, each turned at random. With a radius of 2 and a step
// of 0.72 the first ring holds 17 points, the next, at 1.18, holds 10, and then the radius falls
// below 0.5 and the rings end.
std::vector<Point> Ring(DayRandom& rng, Box b, int n, float step) {
    const float cx = (b.x0 + b.x1) / 2, cz = (b.z0 + b.z1) / 2;
    std::vector<Point> points;
    float radius = std::min(b.x1 - b.x0, b.z1 - b.z0) / 2;
    while (radius > 0.5f && static_cast<int>(points.size()) < n) {
        // The last ring may have fewer points left than it could hold; they are spread evenly over
        // the whole circle.
        const int k = std::min(n - static_cast<int>(points.size()),
                               std::max(5, static_cast<int>(2 * PI * radius / step)));
        const float turn = rng.Uniform(0, PI);
        for (int i = 0; i < k; ++i) {
            const float a = turn + 2 * PI * static_cast<float>(i) / static_cast<float>(k);
            points.push_back({cx + radius * std::cos(a), cz + radius * std::sin(a), -Degrees(a)});
        }
        radius -= step + 0.1f;
    }
    if (static_cast<int>(points.size()) > n) points.resize(static_cast<size_t>(n));
    return points;
}

std::vector<Point> Spiral(DayRandom& rng, Box b, int n, float step) {
    const float cx = (b.x0 + b.x1) / 2, cz = (b.z0 + b.z1) / 2;
    const float rmax = std::min(b.x1 - b.x0, b.z1 - b.z0) / 2;
    std::vector<Point> points;
    float a = rng.Uniform(0, PI);
    const float a0 = a;
    float r = 0.4f;
    while (r <= rmax && static_cast<int>(points.size()) < n) {
        points.push_back({cx + r * std::cos(a), cz + r * std::sin(a), -Degrees(a)});
        // Dividing by the radius keeps the way along the curve at about one step. From r = 0.4
        // with a step of 0.72 the angle grows by 1.8 radians and the radius to 0.62.
        a += step / r;
        r = 0.4f + (step + 0.05f) * ((a - a0) / (2 * PI));  // one turn outward per step
    }
    return points;
}

// Walks away from the near edge while x swings between the two sides, starting from a side drawn
// at random. It stops at the far edge, possibly short of n.
std::vector<Point> Zigzag(DayRandom& rng, Box b, int n, float step) {
    std::vector<Point> points;
    const bool left = rng.Next() < 0.5;
    for (float z = b.z0; z <= b.z1 && static_cast<int>(points.size()) < n; z += step * 0.75f) {
        // A triangle wave that repeats every 3.2 units of z: 2.4 units in, the quotient is 1.5,
        // which folds back to 0.5, the middle of the box on the way back.
        float t = std::fmod((z - b.z0) / 1.6f, 2.0f);
        t = t <= 1 ? t : 2 - t;
        points.push_back({b.x0 + (b.x1 - b.x0) * (left ? t : 1 - t), z, 45});
    }
    return points;
}

// Tight hexagonal flowers of seven, apart from each other.
std::vector<Point> Clusters(DayRandom& rng, Box b, int n, float step) {
    std::vector<Point> points;
    std::vector<std::pair<float, float>> centres;
    // The limit on tries ends the search when the box has no room for another flower.
    for (int tries = 0; static_cast<int>(points.size()) < n && tries < 200; ++tries) {
        // Centres stay a step inside the box so that the petals, one step out, do not leave it.
        const float cx = rng.Uniform(b.x0 + step, b.x1 - step), cz = rng.Uniform(b.z0 + step, b.z1 - step);
        // At 3.2 steps between centres, the petals of two flowers stay at least 1.2 steps apart.
        if (std::any_of(centres.begin(), centres.end(),
                        [&](auto& c) { return std::hypot(cx - c.first, cz - c.second) < 3.2f * step; }))
            continue;
        centres.emplace_back(cx, cz);
        points.push_back({cx, cz, 0});
        for (int i = 0; i < 6; ++i) {
            const float a = 2 * PI * static_cast<float>(i) / 6;
            points.push_back({cx + step * std::cos(a), cz + step * std::sin(a), rng.Uniform(0, 90)});
        }
    }
    // Flowers are added whole, so the last one may go over: for 10 items two flowers give 14
    // points, and the second keeps its centre and two petals.
    if (static_cast<int>(points.size()) > n) points.resize(static_cast<size_t>(n));
    return points;
}

// 3 x 5 pixel letters, top row first.
const std::map<char, std::vector<std::string>>& Font() {
    // Letters() reads this with at(), which throws for a character that has no entry.
    static const std::map<char, std::vector<std::string>> font = {
        {'H', {"X.X", "X.X", "XXX", "X.X", "X.X"}}, {'O', {"XXX", "X.X", "X.X", "X.X", "XXX"}},
        {'E', {"XXX", "X..", "XX.", "X..", "XXX"}}, {'I', {"XXX", ".X.", ".X.", ".X.", "XXX"}},
        {'K', {"X.X", "XX.", "X..", "XX.", "X.X"}}, {'U', {"X.X", "X.X", "X.X", "X.X", "XXX"}},
        {'Y', {"X.X", "X.X", ".X.", ".X.", ".X."}}, {'X', {"X.X", "X.X", ".X.", "X.X", "X.X"}},
        {'A', {".X.", "X.X", "XXX", "X.X", "X.X"}}, {'W', {"X.X", "X.X", "XXX", "XXX", "X.X"}},
        {'Z', {"XXX", "..X", ".X.", "X..", "XXX"}}, {'P', {"XXX", "X.X", "XXX", "X..", "X.."}},
        {'G', {"XXX", "X..", "X.X", "X.X", "XXX"}},
    };
    return font;
}

// Returns an arrangement that writes the word across the middle of the box on a fixed grid,
// ignoring the step it is given. The word is captured by value because the arrangement outlives
// this call.
Arrangement Letters(std::string word) {
    return [word](DayRandom&, Box b, int n, float) {
        const float cell = LETTER_CELL;
        // Three cells for each letter and one between letters: two letters take 7 cells, or 4.2
        // units.
        const float width =
            static_cast<float>(word.size()) * 3 * cell + static_cast<float>(word.size() - 1) * cell;
        const float left = (b.x0 + b.x1) / 2 - width / 2 + cell / 2;
        const float top =
            (b.z0 + b.z1) / 2 + 2 * cell;  // the far side of the playground is the top of the screen
        std::vector<Point> points;
        // Points are laid letter by letter, each from its top row, so when n is smaller than the
        // word needs, the end of the word is missing.
        for (size_t k = 0; k < word.size(); ++k) {
            const std::vector<std::string>& glyph = Font().at(word[k]);
            for (size_t r = 0; r < glyph.size(); ++r)
                for (size_t c = 0; c < glyph[r].size(); ++c)
                    if (glyph[r][c] == 'X' && static_cast<int>(points.size()) < n)
                        points.push_back({left + static_cast<float>(4 * k + c) * cell,
                                          top - static_cast<float>(r) * cell, 0});
        }
        return points;
    };
}

struct Obstacle {
    float x, z, s;
};

// A row of obstacles across the playground at z, open at gateX for the hole to pass.
std::vector<Obstacle> Wall(float pull, float z, float gateX) {
    const float s = 0.42f;
    // Measured from the gate's middle to an obstacle's centre: the hole's pull, the obstacle's own
    // reach and a margin of 0.25.
    const float halfGate = pull + Reach(Level::Item::Cube, s) + 0.25f;
    std::vector<Obstacle> out;
    // At 0.62 apart, obstacles of size 0.42 reach 0.302 each, so they do not touch at any yaw.
    for (float x = 0.3f; x <= WIDTH - 0.3f; x += 0.62f)
        if (std::abs(x - gateX) >= halfGate) out.push_back({x, z, s});
    return out;
}

// Throws random places and keeps those at least 2.3 from each other and from the obstacles already
// taken. It gives up after 5000 tries, so fewer than k may come back.
std::vector<Obstacle> Scattered(DayRandom& rng, Range zr, int k, const std::vector<Obstacle>& taken) {
    std::vector<Obstacle> out;
    for (int tries = 0; static_cast<int>(out.size()) < k && tries < 5000; ++tries) {
        const float s = rng.Uniform(0.42f, 0.58f);
        const float x = rng.Uniform(0.8f, WIDTH - 0.8f), z = rng.Uniform(zr.lo + 2.2f, zr.hi - 1.0f);
        auto apart = [&](const Obstacle& o) { return std::hypot(x - o.x, z - o.z) >= 2.3f; };
        if (std::all_of(out.begin(), out.end(), apart) && std::all_of(taken.begin(), taken.end(), apart))
            out.push_back({x, z, s});
    }
    return out;
}

// Makes the saved item, resting on the ground at height 0: a cylinder of size 0.4 is 0.52 tall, so
// its centre is at 0.26. Positions and sizes are rounded to thousandths and the yaw to tenths of a
// degree.
Level::ItemSave Placed(Level::Item shape, ItemKind kind, float x, float z, float s, float yaw) {
    const float sy = s * (shape == Level::Item::Cylinder || shape == Level::Item::Piramide ? 1.3f : 1.0f);
    auto round = [](float v, float unit) { return std::round(v / unit) * unit; };
    float turn = std::fmod(yaw, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here.
    if (turn < 0) turn += 360;
    return {shape,
            kind,
            {round(x, 0.001f), round(sy / 2, 0.001f), round(z, 0.001f)},
            {0, round(turn, 0.1f), 0},
            {round(s, 0.001f), round(sy, 0.001f), round(s, 0.001f)},
            false};
}

// What one playground should hold. The patterns are dealt to the bands in turn and repeat when
// there are more bands, so neither patterns nor shapes may be empty.
struct StagePlan {
    std::vector<Arrangement> patterns;
    bool lettersFirst = false;  // the first pattern lays letters, with their small items
    int count = 8;
    std::vector<Level::Item> shapes;
    float sizeMin = 0.36f, sizeMax = 0.46f;
    // The most degrees an item's yaw is turned at random, either way.
    float turn = 0;
    int scatter = 0;
    std::vector<float> walls;  // as fractions of the playground's length
};

// Appends one playground to items. Walls and scattered obstacles are settled first, then the bands
// between the walls are filled with normal items that keep clear of the obstacles, of each other
// and of the hole's start.
void Stage(DayRandom& rng, Range zr, const StagePlan& plan, const DailyRules& rules,
           std::vector<Level::ItemSave>& items) {
    const float lo = zr.lo + 0.9f, hi = zr.hi - 0.55f;
    std::vector<Obstacle> obstacles;
    for (size_t i = 0; i < plan.walls.size(); ++i) {
        const float gate = i == 0 ? rng.Uniform(1.4f, 4.1f) : (obstacles.back().x > 2.75f ? 1.5f : 4.0f);
        std::vector<Obstacle> wall = Wall(rules.pull, zr.lo + plan.walls[i] * (zr.hi - zr.lo), gate);
        obstacles.insert(obstacles.end(), wall.begin(), wall.end());
    }
    // The walls are passed in as taken, so that scattered obstacles do not crowd them or close
    // their gates.
    std::vector<Obstacle> scattered = Scattered(rng, zr, plan.scatter, obstacles);
    obstacles.insert(obstacles.end(), scattered.begin(), scattered.end());
    const std::vector<Level::Item> obstacleShapes = {Level::Item::Cube, Level::Item::Piramide};
    for (const Obstacle& o : obstacles) {
        const Level::Item shape = rng.Choice(obstacleShapes);
        items.push_back(Placed(shape, ItemKind::Obstacle, o.x, o.z, o.s, rng.Uniform(0, 90)));
    }

    // The bands between walls, each given one arrangement.
    std::vector<float> edges = {lo};
    std::vector<float> walls;
    for (float f : plan.walls) walls.push_back(zr.lo + f * (zr.hi - zr.lo));
    // The edges must ascend, whatever order the plan lists its walls in.
    std::sort(walls.begin(), walls.end());
    edges.insert(edges.end(), walls.begin(), walls.end());
    edges.push_back(hi);
    std::vector<Range> bands;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        // Only the ends at a wall are pulled in: edges at 1, 10 and 19 give bands from 1 to 8.95
        // and from 11.05 to 19. A band of 0.4 or less is dropped.
        const Range band{edges[i] + (i > 0 ? 1.05f : 0), edges[i + 1] - (i + 2 < edges.size() ? 1.05f : 0)};
        if (band.hi - band.lo > 0.4f) bands.push_back(band);
    }
    float total = 0;
    for (const Range& b : bands) total += b.hi - b.lo;

    struct Taken {
        float x, z, r;
    };
    std::vector<Taken> taken;
    const float startX = WIDTH / 2;
    // Where the hole starts on each playground; no item may cover it.
    const std::vector<Taken> starts = {{startX, FIRST.lo + GroundGenerator::HOLE_INITIAL_OFFSET_Z, 0.45f},
                                       {startX, SECOND.lo + GroundGenerator::HOLE_INITIAL_OFFSET_Z, 0.45f}};
    int count = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const Range band = bands[i];
        // Shares follow the bands' lengths, and the last band takes what is left. Of 19 items, two
        // equal bands get 10 and 9; if the first could place only 7, the last is asked for 12.
        int share =
            static_cast<int>(std::round(static_cast<float>(plan.count) * (band.hi - band.lo) / total));
        if (i + 1 == bands.size()) share = plan.count - count;
        const size_t which = i % plan.patterns.size();
        const bool small = plan.lettersFirst && which == 0;
        const float sizeMin = small ? LETTER_SIZE_MIN : plan.sizeMin,
                    sizeMax = small ? LETTER_SIZE_MAX : plan.sizeMax;
        // Room for two cubes of the largest size at any yaw, plus a little more than the 0.04 gap
        // checked below: a sizeMax of 0.46 gives 0.72.
        const float step = 2 * Reach(Level::Item::Cube, sizeMax) + 0.06f;
        std::vector<Point> points = plan.patterns[which](rng, {X_MIN, band.lo, X_MAX, band.hi}, share, step);
        // What the arrangement could not hold (obstacles in the way, a short band) is strewn around it.
        for (int k = 0; k < 400; ++k) {
            const float x = rng.Uniform(X_MIN, X_MAX), z = rng.Uniform(band.lo, band.hi);
            points.push_back({x, z, rng.Uniform(0, 90)});
        }
        int placedHere = 0;
        // The pattern's points come first, so the strewn ones only fill what is missing from the
        // share. Shape and size are drawn before the checks, so a rejected point uses up draws
        // too.
        for (const Point& p : points) {
            if (placedHere >= share) break;
            const Level::Item shape = rng.Choice(plan.shapes);
            const float s = rng.Uniform(sizeMin, sizeMax);
            const float r = Reach(shape, s);
            // Drops points that an arrangement put outside its box. The limits along z are the
            // playground's and not the band's, so an overflow may stay if it passes the checks
            // below.
            if (!(X_MIN - 1e-6f <= p.x && p.x <= X_MAX + 1e-6f && lo - 0.3f <= p.z && p.z <= hi)) continue;
            // The hole goes right onto an item to swallow it; no obstacle may be within its pull there.
            const bool clear = std::all_of(obstacles.begin(), obstacles.end(), [&](const Obstacle& o) {
                return std::hypot(p.x - o.x, p.z - o.z) >=
                       rules.pull + Reach(Level::Item::Cube, o.s) + r + 0.3f;
            });
            if (!clear) continue;
            // taken is kept across the bands, so items on either side of a border do not overlap.
            auto overlaps = [&](const Taken& t) {
                return std::hypot(p.x - t.x, p.z - t.z) < r + t.r + 0.04f;
            };
            if (std::any_of(taken.begin(), taken.end(), overlaps) ||
                std::any_of(starts.begin(), starts.end(), overlaps))
                continue;
            taken.push_back({p.x, p.z, r});
            // With a turn of 45, a pattern yaw of 45 ends anywhere from 0 to 90.
            items.push_back(
                Placed(shape, ItemKind::Normal, p.x, p.z, s, p.yaw + plan.turn * rng.Uniform(-1, 1)));
            ++placedHere;
        }
        // Counts what was really placed, so that the last band can make up for a shortfall.
        count += placedHere;
    }
}

// The difficulty picks the word by its last digit: 11 gives "OK". Letters without an entry in
// Font() are dropped, because Letters() would throw on them, and "O" stands in if none is left.
std::string Word(int n) {
    static const char* pairs[] = {"HI", "OK", "YO", "UP", "GO", "OH", "EZ", "WE", "XO", "AH"};
    std::string word = pairs[n % 10];
    std::erase_if(word, [](char c) { return !Font().contains(c); });
    return word.empty() ? "O" : word;
}

// Counts obstacles as well as normal items, since both use up the shape's pool.
int Used(const std::vector<Level::ItemSave>& items, Level::Item shape) {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [&](auto& i) { return i.item == shape; }));
}

}  // namespace

std::int64_t CalendarDay::Number() const {
    // Days from the civil date (the proleptic Gregorian calendar), after H. Hinnant's algorithm.
    const int y = year - (month <= 2 ? 1 : 0);
    // Eras are 400 years of 146097 days each; the correction makes the division round down for
    // negative years. Years are counted from March, which puts the leap day last.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy =
        (153 * static_cast<unsigned>(month + (month > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year counts as 1969: era 4, year 369 of it, day 306 of that year. This
    // gives 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of Number(), through the same eras and years that start in March.
CalendarDay CalendarDay::FromNumber(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. Day 135080 of an era becomes 134991, which
    // gives year 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 is January and 11 February, which belong to the next
    // calendar year.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), m, d};
}

// Rounds down, so that times before 1970 fall on the right UTC day: -1 gives day -1, which is
// 1969-12-31.
CalendarDay CalendarDay::FromUnixSeconds(std::int64_t seconds) {
    return FromNumber(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

std::string CalendarDay::Text() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

int DailyDifficulty(const CalendarDay& day) {
    // Round the curve a step of 7 a day, so that neighbouring days differ and every 24 days see it all.
    const std::int64_t n = day.Number();
    // The second modulo keeps days before 1970 from giving a negative remainder, so the result is
    // 6 to 29. Day 10 gives 70 % 24 = 22 and so 28; day 11 gives 5 and so 11.
    return 6 + static_cast<int>(((n * 7) % 24 + 24) % 24);
}

Level GenerateDailyLevel(const CalendarDay& day, const DailyRules& rules) {
    const int n = DailyDifficulty(day);
    DayRandom rng(static_cast<std::uint64_t>(day.Number()));
    // Letters must stay last, because lettersFirst below is found by comparing with the last
    // index.
    const std::vector<Arrangement> pool = {Rows, Ring, Spiral, Clusters, Zigzag, Checker, Letters(Word(n))};
    const size_t firstIndex =
        static_cast<size_t>(rng.Next() * static_cast<double>(pool.size())) % pool.size();
    // Three places on in a pool of seven is never the same arrangement, so the second playground
    // opens differently from the first.
    const size_t secondIndex = (firstIndex + 3) % pool.size();
    StagePlan one, two;
    one.patterns = {pool[firstIndex]};
    one.lettersFirst = firstIndex == pool.size() - 1;
    two.patterns = {pool[secondIndex], pool[firstIndex]};
    two.lettersFirst = secondIndex == pool.size() - 1;
    // A difficulty of 11 gives 8 + 9 = 17 items on the first playground and 19 on the second.
    one.count = 8 + static_cast<int>(std::round((n - 1) * 0.9f));
    two.count = one.count + 2;
    const std::vector<Level::Item> all = {Level::Item::Cube, Level::Item::Sphere, Level::Item::Cylinder,
                                          Level::Item::Piramide};
    // Harder days mix more shapes, taken from the front of the list: 6 and 7 use the first three,
    // 8 and above all four.
    one.shapes = two.shapes =
        std::vector<Level::Item>(all.begin(), all.begin() + std::min(4, 1 + (n + 1) / 3));
    const float small = n < 6 ? 0.36f : n < 16 ? 0.28f : 0.24f;
    const float big = n < 6 ? 0.46f : n < 16 ? 0.5f : 0.52f;
    one.sizeMin = two.sizeMin = small;
    one.sizeMax = two.sizeMax = big;
    one.turn = two.turn = n < 4 ? 0.0f : 45.0f;
    // Below 10 there are only scattered obstacles. From 10 the second playground has a wall, from
    // 20 both have one, and from 24 the second has two, dividing it into three bands.
    if (n < 10) {
        one.scatter = 1 + (n - 4) / 3;
        two.scatter = 2 + (n - 4) / 3;
    } else if (n < 20) {
        one.scatter = 1 + (n - 10) / 4;
        two.walls = {0.5f};
    } else {
        one.walls = {0.5f};
        two.walls = n >= 24 ? std::vector<float>{0.36f, 0.68f} : std::vector<float>{0.5f};
        two.scatter = (n - 20) / 5;
    }

    Level level;
    level.editorName = "Daily " + day.Text();
    // Both calls share the generator, so their order matters; it also puts the second playground's
    // items at the end of the list, where trimming starts.
    Stage(rng, FIRST, one, rules, level.items);
    Stage(rng, SECOND, two, rules, level.items);
    // The pools hold what the level needs: a shape beyond its pool loses its last items.
    for (const auto& shapePool : rules.pools) {
        // A plain variable, not a structured binding: clang 14 cannot capture those in a lambda.
        const auto shape = shapePool.first;
        // Some of the spheres in the pool are set aside for the path and are not available to the
        // level's items.
        const int allowed = shapePool.second - (shape == Level::Item::Sphere ? rules.pathSpheres : 0);
        while (Used(level.items, shape) > allowed) {
            // Searches from the end and takes normal items only: obstacles count towards the total
            // but are not removed.
            auto last = std::find_if(level.items.rbegin(), level.items.rend(),
                                     [&](auto& i) { return i.item == shape && i.type == ItemKind::Normal; });
            // Without this the loop would never end when the obstacles alone exceed what is
            // allowed.
            if (last == level.items.rend()) break;
            // A reverse iterator's base() is one past its element, so the next one's base() points
            // at the item itself.
            level.items.erase(std::next(last).base());
        }
    }
    return level;
}
