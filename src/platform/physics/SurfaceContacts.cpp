// Contacts of bodies resting on surface colliders (MeshColliders that are not convex).
//
// Bullet meets a triangle mesh one triangle at a time, with one new point per triangle and step. On a flat
// surface split into triangles, a resting body gets points that wander over its face and, where it spans a
// triangle edge, normals tilted by that edge. The ground is regenerated every frame, so its edges slide
// under resting bodies, the points keep changing and the bodies get pushed about. So when every point of a
// body's manifold lies over one plane of the surface (seen along the plane's normal it lands on a triangle
// of that plane), the points are replaced by where the body meets that plane: up to four of its corners
// (the vertices of a box or hull, the rims of a cylinder, the bottom of a sphere) within contact reach,
// spread as wide as they go, with the plane's normal. The same corners come back step after step and keep
// their accumulated impulses. Corners over an opening are left out. Manifolds that touch a real edge (the
// rim of an opening) or a second plane, and shapes of other kinds, keep Bullet's points.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsRecords.h"

namespace {
// Points closer than this are one point.
constexpr float SAME_POINT = 5e-3f;
// How far an old point may lie from a new one and still hand it its impulses.
constexpr float CARRY_OVER = 1e-2f;
constexpr float PARALLEL_COSINE = 0.999f;
constexpr float COPLANAR = 5e-3f;
// Corners of one body within reach of a plane; a hull with more is judged by the first ones.
constexpr int MAX_CORNERS = 32;

bool IsSurface(const btCollisionObject& object) {
    return object.getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// The convex shape that a body's points belong to, with its world pose; false for anything else.
bool ContactShape(const btCollisionObject& body, int child, const btConvexShape*& shape, btTransform& pose) {
    const btCollisionShape* candidate = body.getCollisionShape();
    pose = body.getWorldTransform();
    if (candidate->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto& compound = *static_cast<const btCompoundShape*>(candidate);
        if (child < 0 || child >= compound.getNumChildShapes()) return false;
        pose = pose * compound.getChildTransform(child);
        candidate = compound.getChildShape(child);
    }
    if (!candidate->isConvex()) return false;
    shape = static_cast<const btConvexShape*>(candidate);
    return true;
}

// Calls `visit` with every point of the shape (in its own space) that can touch a plane below it, `down`
// pointing into the plane: a sphere's lowest point; for each end of an upright cylinder its lowest point
// and four rim points; a box's or hull's vertices. False for shapes of other kinds.
template <class Visit>
bool ForEachCorner(const btConvexShape& shape, const btVector3& down, Visit visit) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        visit(shape.localGetSupportingVertex(down));
        return true;
    }
    if (shape.getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
        const auto& cylinder = static_cast<const btCylinderShape&>(shape);
        if (cylinder.getUpAxis() != 1) return false;
        const btVector3 half = cylinder.getHalfExtentsWithMargin();
        const btScalar r = half.x();
        btVector3 radial(down.x(), 0, down.z());
        for (btScalar end : {-half.y(), half.y()}) {
            const btVector3 centre(0, end, 0);
            if (radial.length2() > Mathf::EPSILON) visit(centre + radial.normalized() * r);
            visit(centre + btVector3(r, 0, 0));
            visit(centre - btVector3(r, 0, 0));
            visit(centre + btVector3(0, 0, r));
            visit(centre - btVector3(0, 0, r));
        }
        return true;
    }
    if (!shape.isPolyhedral()) return false;
    const auto& polyhedron = static_cast<const btPolyhedralConvexShape&>(shape);
    // A hull's margin lies outside its points; a box's inside its corners.
    const btVector3 outside = shape.getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE
                                  ? down.normalized() * shape.getMargin()
                                  : btVector3(0, 0, 0);
    for (int i = 0; i < polyhedron.getNumVertices(); ++i) {
        btVector3 vertex;
        polyhedron.getVertex(i, vertex);
        visit(vertex + outside);
    }
    return true;
}

struct Corner {
    btVector3 world;    // on the body
    btVector3 onPlane;  // below it on the surface, in the surface's space
    btScalar height;    // above the plane; negative when sunk into it
    int triangle;
};

// Up to four corners spread as wide as they go: the deepest, the farthest from it, and the farthest on
// either side of the line through those two.
int Spread(const std::array<Corner, MAX_CORNERS>& corners, int count, const btVector3& up,
           std::array<int, 4>& chosen) {
    int n = 0;
    int deepest = 0;
    for (int i = 1; i < count; ++i)
        if (corners[static_cast<size_t>(i)].height < corners[static_cast<size_t>(deepest)].height)
            deepest = i;
    chosen[static_cast<size_t>(n++)] = deepest;
    const btVector3& a = corners[static_cast<size_t>(deepest)].onPlane;
    int farthest = -1;
    btScalar best = SAME_POINT * SAME_POINT;
    for (int i = 0; i < count; ++i) {
        btScalar d = corners[static_cast<size_t>(i)].onPlane.distance2(a);
        if (d > best) {
            best = d;
            farthest = i;
        }
    }
    if (farthest < 0) return n;
    chosen[static_cast<size_t>(n++)] = farthest;
    const btVector3 line = corners[static_cast<size_t>(farthest)].onPlane - a;
    const btScalar least = SAME_POINT * line.length();
    int left = -1, right = -1;
    btScalar leftmost = least, rightmost = -least;
    for (int i = 0; i < count; ++i) {
        btScalar side = line.cross(corners[static_cast<size_t>(i)].onPlane - a).dot(up);
        if (side > leftmost) {
            leftmost = side;
            left = i;
        }
        if (side < rightmost) {
            rightmost = side;
            right = i;
        }
    }
    if (left >= 0) chosen[static_cast<size_t>(n++)] = left;
    if (right >= 0) chosen[static_cast<size_t>(n++)] = right;
    return n;
}

btManifoldPoint FreshPoint(const btManifoldPoint& pairTemplate) {
    btManifoldPoint point = pairTemplate;  // keeps the pair's combined friction and restitution
    point.m_appliedImpulse = 0;
    point.m_prevRHS = 0;
    point.m_appliedImpulseLateral1 = 0;
    point.m_appliedImpulseLateral2 = 0;
    point.m_contactPointFlags = 0;
    point.m_lifeTime = 0;
    return point;
}

// A manifold between a body and a surface collider, with each side of its points.
struct SurfacePair {
    bool meshFirst;
    const btCollisionObject* meshObject;
    const btCollisionObject* bodyObject;
    const MeshSurface* surface;

    int Triangle(const btManifoldPoint& p) const { return meshFirst ? p.m_index0 : p.m_index1; }
    int Part(const btManifoldPoint& p) const { return meshFirst ? p.m_index1 : p.m_index0; }
    const btVector3& OnBody(const btManifoldPoint& p) const {
        return meshFirst ? p.m_positionWorldOnB : p.m_positionWorldOnA;
    }
    const btVector3& BodyLocal(const btManifoldPoint& p) const {
        return meshFirst ? p.m_localPointB : p.m_localPointA;
    }
};

// The plane of the surface that every point stands over, in the surface's space.
struct Plane {
    btVector3 up;     // towards the body once the body's side is known
    btVector3 point;  // on the plane
    int child;        // the body's part that touches it
    int likelyTriangle;
};

bool FindSurfacePair(const btPersistentManifold& manifold, SurfacePair& pair) {
    const bool meshFirst = IsSurface(*manifold.getBody0());
    const btCollisionObject& meshObject = meshFirst ? *manifold.getBody0() : *manifold.getBody1();
    const btCollisionObject& bodyObject = meshFirst ? *manifold.getBody1() : *manifold.getBody0();
    if (!IsSurface(meshObject) || btRigidBody::upcast(&bodyObject) == nullptr ||
        !meshObject.hasContactResponse() || !bodyObject.hasContactResponse())
        return false;
    const MeshSurface* surface =
        static_cast<const ColliderRecord*>(meshObject.getUserPointer())->surface.get();
    if (surface == nullptr) return false;
    pair = {meshFirst, &meshObject, &bodyObject, surface};
    return true;
}

// False when a point has no triangle (predictive ones, for fast bodies, are Bullet's business), lies beside
// its triangle's plane, or the points stand over different planes or parts.
bool FindCommonPlane(const btPersistentManifold& manifold, const SurfacePair& pair, Plane& plane) {
    const btTransform& meshPose = pair.meshObject->getWorldTransform();
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        const int triangle = pair.Triangle(point);
        btVector3 normal, corner;
        if (!pair.surface->Face(triangle, normal, corner)) return false;
        const btVector3 found = meshPose.invXform(pair.OnBody(point));
        if (pair.surface->TriangleUnder(found - normal * (found - corner).dot(normal), triangle, &normal) < 0)
            return false;
        if (i == 0) {
            plane = {normal, corner, pair.Part(point), triangle};
        } else if (pair.Part(point) != plane.child || std::fabs(plane.up.dot(normal)) < PARALLEL_COSINE ||
                   std::fabs((corner - plane.point).dot(plane.up)) > COPLANAR) {
            return false;
        }
    }
    return true;
}

// The body's corners within reach of the plane that stand over the surface; -1 for shapes of other kinds.
// Turns the plane's normal towards the body.
int GatherCorners(const btPersistentManifold& manifold, const SurfacePair& pair, Plane& plane,
                  std::array<Corner, MAX_CORNERS>& corners) {
    const btConvexShape* shape = nullptr;
    btTransform shapePose;
    if (!ContactShape(*pair.bodyObject, plane.child, shape, shapePose)) return -1;
    const btTransform& meshPose = pair.meshObject->getWorldTransform();
    if ((meshPose.invXform(shapePose.getOrigin()) - plane.point).dot(plane.up) < 0) plane.up = -plane.up;
    const btVector3 worldUp = meshPose.getBasis() * plane.up;
    const btScalar reach = manifold.getContactBreakingThreshold();
    int count = 0;
    const bool known =
        ForEachCorner(*shape, shapePose.getBasis().transpose() * -worldUp, [&](const btVector3& corner) {
            if (count == MAX_CORNERS) return;
            const btVector3 world = shapePose * corner;
            const btVector3 local = meshPose.invXform(world);
            const btScalar height = (local - plane.point).dot(plane.up);
            if (height > reach) return;
            const btVector3 onPlane = local - plane.up * height;
            const int triangle = pair.surface->TriangleUnder(onPlane, plane.likelyTriangle, &plane.up);
            if (triangle >= 0) corners[static_cast<size_t>(count++)] = {world, onPlane, height, triangle};
        });
    return known ? count : -1;
}

// The old point nearest to where the corner sits on the body, close enough to hand over its impulses.
const btManifoldPoint* Predecessor(const btManifoldPoint* old, int count, const SurfacePair& pair,
                                   const btVector3& bodyLocal) {
    const btManifoldPoint* carried = nullptr;
    btScalar nearest = CARRY_OVER * CARRY_OVER;
    for (int i = 0; i < count; ++i) {
        const btScalar d = pair.BodyLocal(old[i]).distance2(bodyLocal);
        if (d < nearest) {
            nearest = d;
            carried = &old[i];
        }
    }
    return carried;
}

// Puts a corner into a point, each side where the manifold keeps it.
void PlaceCorner(btManifoldPoint& point, const SurfacePair& pair, const Corner& corner, int child,
                 const btVector3& worldUp, const btVector3& bodyLocal) {
    const bool meshFirst = pair.meshFirst;
    point.setDistance(corner.height);
    point.m_normalWorldOnB = meshFirst ? -worldUp : worldUp;
    (meshFirst ? point.m_localPointA : point.m_localPointB) = corner.onPlane;
    (meshFirst ? point.m_positionWorldOnA : point.m_positionWorldOnB) =
        pair.meshObject->getWorldTransform() * corner.onPlane;
    (meshFirst ? point.m_localPointB : point.m_localPointA) = bodyLocal;
    (meshFirst ? point.m_positionWorldOnB : point.m_positionWorldOnA) = corner.world;
    (meshFirst ? point.m_index0 : point.m_index1) = corner.triangle;
    (meshFirst ? point.m_index1 : point.m_index0) = child;
}

// Replaces the manifold's points by the chosen corners, each keeping the impulses of the old point it
// follows.
void ReplacePoints(btPersistentManifold& manifold, const SurfacePair& pair, const Plane& plane,
                   const std::array<Corner, MAX_CORNERS>& corners, const std::array<int, 4>& chosen,
                   int chosenCount) {
    const int count = manifold.getNumContacts();
    std::array<btManifoldPoint, MANIFOLD_CACHE_SIZE> old;
    for (int i = 0; i < count; ++i) old[static_cast<size_t>(i)] = manifold.getContactPoint(i);
    manifold.clearManifold();
    const btVector3 worldUp = pair.meshObject->getWorldTransform().getBasis() * plane.up;
    const btTransform& bodyPose = pair.bodyObject->getWorldTransform();
    for (int c = 0; c < chosenCount; ++c) {
        const Corner& corner = corners[static_cast<size_t>(chosen[static_cast<size_t>(c)])];
        const btVector3 bodyLocal = bodyPose.invXform(corner.world);
        const btManifoldPoint* carried = Predecessor(old.data(), count, pair, bodyLocal);
        btManifoldPoint point = carried != nullptr ? *carried : FreshPoint(old[0]);
        PlaceCorner(point, pair, corner, plane.child, worldUp, bodyLocal);
        manifold.addManifoldPoint(point);
    }
}
}  // namespace

void SettleOnSurface(btPersistentManifold& manifold) {
    if (manifold.getNumContacts() == 0) return;
    SurfacePair pair{};
    Plane plane{};
    if (!FindSurfacePair(manifold, pair) || !FindCommonPlane(manifold, pair, plane)) return;
    std::array<Corner, MAX_CORNERS> corners;
    const int cornerCount = GatherCorners(manifold, pair, plane, corners);
    if (cornerCount <= 0) return;
    std::array<int, 4> chosen;
    const int chosenCount = Spread(corners, cornerCount, plane.up, chosen);
    ReplacePoints(manifold, pair, plane, corners, chosen, chosenCount);
}
