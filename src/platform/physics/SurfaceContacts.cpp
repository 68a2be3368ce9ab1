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
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"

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
}  // namespace

void PhysicsWorld::SettleOnSurface(btPersistentManifold& manifold) {
    const int count = manifold.getNumContacts();
    if (count == 0) return;
    const bool meshFirst = IsSurface(*manifold.getBody0());
    const btCollisionObject& meshObject = meshFirst ? *manifold.getBody0() : *manifold.getBody1();
    const btCollisionObject& bodyObject = meshFirst ? *manifold.getBody1() : *manifold.getBody0();
    if (!IsSurface(meshObject) || btRigidBody::upcast(&bodyObject) == nullptr ||
        !meshObject.hasContactResponse() || !bodyObject.hasContactResponse())
        return;
    const auto& surface =
        *static_cast<const MeshCollider*>(static_cast<const Collider*>(meshObject.getUserPointer()));
    const btTransform& meshPose = meshObject.getWorldTransform();

    // The one plane that every point stands over, in the surface's space.
    btVector3 up(0, 0, 0), planePoint(0, 0, 0);
    int child = -1;
    int likelyTriangle = -1;
    for (int i = 0; i < count; ++i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        const int triangle = meshFirst ? point.m_index0 : point.m_index1;
        const int part = meshFirst ? point.m_index1 : point.m_index0;
        btVector3 normal, corner;
        // Points without a triangle (predictive ones, for fast bodies) are Bullet's business.
        if (!surface.Face(triangle, normal, corner)) return;
        const btVector3 found =
            meshPose.invXform(meshFirst ? point.m_positionWorldOnB : point.m_positionWorldOnA);
        if (surface.TriangleUnder(found - normal * (found - corner).dot(normal), triangle, &normal) < 0)
            return;
        if (i == 0) {
            up = normal;
            planePoint = corner;
            child = part;
            likelyTriangle = triangle;
        } else if (part != child || std::fabs(up.dot(normal)) < PARALLEL_COSINE ||
                   std::fabs((corner - planePoint).dot(up)) > COPLANAR) {
            return;
        }
    }
    const btConvexShape* shape = nullptr;
    btTransform shapePose;
    if (!ContactShape(bodyObject, child, shape, shapePose)) return;
    if ((meshPose.invXform(shapePose.getOrigin()) - planePoint).dot(up) < 0) up = -up;
    const btVector3 worldUp = meshPose.getBasis() * up;

    std::array<Corner, MAX_CORNERS> corners;
    int cornerCount = 0;
    const btScalar reach = manifold.getContactBreakingThreshold();
    const bool known =
        ForEachCorner(*shape, shapePose.getBasis().transpose() * -worldUp, [&](const btVector3& corner) {
            if (cornerCount == MAX_CORNERS) return;
            const btVector3 world = shapePose * corner;
            const btVector3 local = meshPose.invXform(world);
            const btScalar height = (local - planePoint).dot(up);
            if (height > reach) return;
            const btVector3 onPlane = local - up * height;
            const int triangle = surface.TriangleUnder(onPlane, likelyTriangle, &up);
            if (triangle >= 0)
                corners[static_cast<size_t>(cornerCount++)] = {world, onPlane, height, triangle};
        });
    if (!known || cornerCount == 0) return;
    std::array<int, 4> chosen;
    const int chosenCount = Spread(corners, cornerCount, up, chosen);

    std::array<btManifoldPoint, MANIFOLD_CACHE_SIZE> old;
    for (int i = 0; i < count; ++i) old[static_cast<size_t>(i)] = manifold.getContactPoint(i);
    auto bodySide = [meshFirst](const btManifoldPoint& p) -> const btVector3& {
        return meshFirst ? p.m_localPointB : p.m_localPointA;
    };
    manifold.clearManifold();
    const btTransform& bodyPose = bodyObject.getWorldTransform();
    for (int c = 0; c < chosenCount; ++c) {
        const Corner& corner = corners[static_cast<size_t>(chosen[static_cast<size_t>(c)])];
        const btVector3 bodyLocal = bodyPose.invXform(corner.world);
        const btManifoldPoint* carried = nullptr;
        btScalar nearest = CARRY_OVER * CARRY_OVER;
        for (int i = 0; i < count; ++i) {
            btScalar d = bodySide(old[static_cast<size_t>(i)]).distance2(bodyLocal);
            if (d < nearest) {
                nearest = d;
                carried = &old[static_cast<size_t>(i)];
            }
        }
        btManifoldPoint point = carried != nullptr ? *carried : FreshPoint(old[0]);
        const btVector3 meshPoint = meshPose * corner.onPlane;
        point.setDistance(corner.height);
        if (meshFirst) {
            point.m_normalWorldOnB = -worldUp;
            point.m_localPointA = corner.onPlane;
            point.m_positionWorldOnA = meshPoint;
            point.m_localPointB = bodyLocal;
            point.m_positionWorldOnB = corner.world;
            point.m_index0 = corner.triangle;
            point.m_index1 = child;
        } else {
            point.m_normalWorldOnB = worldUp;
            point.m_localPointB = corner.onPlane;
            point.m_positionWorldOnB = meshPoint;
            point.m_localPointA = bodyLocal;
            point.m_positionWorldOnA = corner.world;
            point.m_index1 = corner.triangle;
            point.m_index0 = child;
        }
        manifold.addManifoldPoint(point);
    }
}
