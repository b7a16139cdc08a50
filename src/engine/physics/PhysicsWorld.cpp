// PhysicsWorld on Bullet: body bookkeeping, trigger overlaps read from the
// dispatcher's contact manifolds, filtered queries and the swept character.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/common.hpp>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace engine::physics {
namespace {

// How far the character keeps from every surface, so that its next sweep does
// not start in contact (a sweep that starts touching reports a hit at once).
constexpr btScalar kSkin = 0.01f;
// Enough to slide along a floor and into a corner between two walls.
constexpr int kMaxSlides = 4;
// Moves shorter than this are left undone: nothing would visibly move.
constexpr btScalar kMinMove = 1e-5f;
// cos(45 degrees): the slope limit of a character given one that is not a number.
constexpr btScalar kGroundCos = 0.70710678f;
// A sweep hit counts only when the move goes into the surface by at least this
// much (cosine); grazing and receding hits would otherwise pin the character.
constexpr btScalar kFacing = 1e-3f;
// Against round shapes Bullet adds a hull's margin outside its points; keep it
// small so a dynamic mesh body stays close to its mesh.
constexpr btScalar kHullMargin = 0.01f;
// Contact points this deep or deeper mean two bodies overlap.
constexpr btScalar kTouching = 0.f;
// The longest ray cast, standing in for an unbounded one (Bullet needs an end point).
constexpr float kMaxRay = 1e5f;

btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

glm::quat normalised(glm::quat q) {
    const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(len > 1e-6f) || !std::isfinite(len)) return {1.f, 0.f, 0.f, 0.f};
    return {q.w / len, q.x / len, q.y / len, q.z / len};
}

float maxOf(glm::vec3 v) { return std::max({v.x, v.y, v.z}); }

void require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }
bool finite(const Pose& p) { return finite(p.position) && finite(p.rotation); }

void checkShape(const ShapeDesc& s) {
    require(finite(s.center) && finite(s.scale) && finite(s.halfExtents) && std::isfinite(s.radius) &&
                std::isfinite(s.height),
            "PhysicsWorld: shape sizes, offset and scale must be finite");
    switch (s.kind) {
        case ShapeKind::Box:
            break;
        case ShapeKind::Sphere:
            require(s.radius > 0.f, "PhysicsWorld: sphere radius must be > 0");
            break;
        case ShapeKind::Capsule:
            require(s.radius > 0.f, "PhysicsWorld: capsule radius must be > 0");
            require(s.axis >= 0 && s.axis <= 2, "PhysicsWorld: capsule axis must be 0, 1 or 2");
            break;
        case ShapeKind::Mesh:
            require(!s.indices.empty() && s.indices.size() % 3 == 0,
                    "PhysicsWorld: a mesh needs whole triangles, 3 indices each");
            for (std::uint32_t i : s.indices)
                require(i < s.vertices.size(), "PhysicsWorld: mesh index past its vertices");
            for (glm::vec3 v : s.vertices) require(finite(v), "PhysicsWorld: mesh vertices must be finite");
            break;
    }
}

void validate(const BodyDesc& d, const Pose& pose) {
    require(d.layer <= 31, "PhysicsWorld: layer must be 0..31");
    require(d.mass > 0.f && std::isfinite(d.mass), "PhysicsWorld: mass must be > 0");
    require(finite(pose), "PhysicsWorld: a body's pose must be finite");
    if (d.parts.empty()) checkShape(d.shape);
    for (const PartDesc& p : d.parts) {
        require(p.layer <= 31, "PhysicsWorld: layer must be 0..31");
        require(finite(p.pose), "PhysicsWorld: a part's pose must be finite");
        checkShape(p.shape);
    }
}

// A collision shape with what it needs kept alive, and where it sits in the
// body's frame. Bullet rotates a body about its own origin and takes that
// origin as the centre of mass, so the Bullet body is placed at the shape's
// centre and `offset` converts between the two origins.
struct BuiltShape {
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    btVector3 offset{0, 0, 0};
};

// Scale is baked into the dimensions rather than set with setLocalScaling:
// Bullet's spheres and capsules read their radius from a single scale axis.
BuiltShape buildShape(const ShapeDesc& d, Motion motion) {
    BuiltShape out;
    const glm::vec3 absScale = glm::abs(d.scale);
    out.offset = toBt(d.center * d.scale);
    switch (d.kind) {
        case ShapeKind::Box: {
            const glm::vec3 half = glm::abs(d.halfExtents) * absScale;
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // The margin lies inside a box's half extents; a box thinner than the
            // margin would come out inside-out, so the margin shrinks to fit.
            const float thinnest = std::min({half.x, half.y, half.z});
            if (thinnest < box->getMargin()) box->setMargin(thinnest);
            // With faces, Bullet clips a box or hull against another one and gets
            // the whole contact patch at once. Without them it gathers one point a
            // step, and a falling cube lands rocking, turning and sliding off.
            box->initializePolyhedralFeatures();
            out.shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            out.shape = std::make_unique<btSphereShape>(d.radius * maxOf(absScale));
            break;
        case ShapeKind::Capsule: {
            const int a = d.axis;
            const float across = std::max(absScale[(a + 1) % 3], absScale[(a + 2) % 3]);
            const float r = d.radius * across;
            // Bullet's capsule height is the straight part between the caps.
            const float straight = std::max(0.f, d.height * absScale[a] - 2.f * r);
            if (a == 0)
                out.shape = std::make_unique<btCapsuleShapeX>(r, straight);
            else if (a == 2)
                out.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
            else
                out.shape = std::make_unique<btCapsuleShape>(r, straight);
            break;
        }
        case ShapeKind::Mesh:
            if (motion == Motion::Dynamic) {
                // Moving triangle meshes do not collide with other meshes and have no
                // inertia, so a dynamic body takes the hull. Its centre of mass is put
                // at the middle of the hull's bounds rather than the mesh's origin.
                glm::vec3 lo(INFINITY), hi(-INFINITY);
                for (glm::vec3 v : d.vertices) {
                    lo = glm::min(lo, v * d.scale);
                    hi = glm::max(hi, v * d.scale);
                }
                const glm::vec3 mid = (lo + hi) * 0.5f;
                auto hull = std::make_unique<btConvexHullShape>();
                for (glm::vec3 v : d.vertices) hull->addPoint(toBt(v * d.scale - mid), false);
                hull->optimizeConvexHull();
                hull->recalcLocalAabb();
                hull->setMargin(kHullMargin);
                hull->initializePolyhedralFeatures();  // as for boxes
                out.offset += toBt(mid);
                out.shape = std::move(hull);
            } else {
                out.mesh = std::make_unique<btTriangleMesh>(true, false);
                const auto& v = d.vertices;
                const auto& idx = d.indices;
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
                    out.mesh->addTriangle(toBt(v[idx[i]] * d.scale), toBt(v[idx[i + 1]] * d.scale),
                                          toBt(v[idx[i + 2]] * d.scale), false);
                out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
            }
            break;
    }
    return out;
}

}  // namespace

// Bullet's broadphase tests a new proxy against both of its trees. Still
// bodies never pair with each other (see Impl::pairWanted), so a still one is
// put straight into the tree of still proxies and tested against the moving
// ones only; otherwise adding many still bodies in one place costs the square
// of their number.
struct Broadphase final : btDbvtBroadphase {
    struct PairWithMoving final : btDbvt::ICollide {
        PairWithMoving(btDbvtBroadphase& b, btDbvtProxy& p) : bp(b), proxy(p) {}
        void Process(const btDbvtNode* leaf) override {
            auto* other = static_cast<btDbvtProxy*>(leaf->data);
            if (other == &proxy) return;
            // Lower id first, as Bullet orders its own pairs.
            btDbvtProxy* a = &proxy;
            btDbvtProxy* b = other;
            if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
            bp.m_paircache->addOverlappingPair(a, b);
            ++bp.m_newpairs;
        }
        btDbvtBroadphase& bp;
        btDbvtProxy& proxy;
    };

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override {
        const auto* object = static_cast<const btCollisionObject*>(userPtr);
        if (!object || !object->isStaticObject())
            return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
        auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
        const btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
        proxy->stage = STAGECOUNT;
        proxy->m_uniqueId = ++m_gid;
        proxy->leaf = m_sets[FIXED_SET].insert(aabb, proxy);
        proxy->links[0] = nullptr;
        proxy->links[1] = m_stageRoots[STAGECOUNT];
        if (m_stageRoots[STAGECOUNT]) m_stageRoots[STAGECOUNT]->links[0] = proxy;
        m_stageRoots[STAGECOUNT] = proxy;
        m_fixedleft = m_sets[FIXED_SET].m_leaves;  // let the step rebalance the tree bit by bit
        PairWithMoving pairs(*this, *proxy);
        m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, aabb, pairs);
        return proxy;
    }
};

struct PhysicsWorld::Impl {
    struct Body {
        BodyId id = 0;
        std::uint64_t user = 0;
        std::uint32_t layer = 0;
        Motion motion = Motion::Static;
        bool isTrigger = false;
        bool isCharacter = false;
        bool useGravity = true;
        bool grounded = false;
        float mass = 1.f;
        std::uint64_t family = 0;
        ShapeDesc shapeDesc;  // a mesh body is rebuilt from it when it starts or stops being dynamic
        glm::quat characterRotation{1.f, 0.f, 0.f, 0.f};  // reported; the capsule itself stays upright
        btVector3 offset{0, 0, 0};
        std::unique_ptr<btTriangleMesh> mesh;
        // A compound's parts, in the order of the compound's children (Bullet
        // fills a removed child's place with its last one, and so does this).
        struct Part {
            PartId id;
            std::uint64_t user;
            std::uint32_t layer;
            std::unique_ptr<btCollisionShape> shape;
            btTransform offset;  // the shape's centre in the part's frame
        };
        std::vector<Part> parts;
        std::unordered_map<PartId, std::size_t> partIndex;
        PartId nextPart = 1;
        std::uint32_t layerBits = 0;  // every layer this body or one of its parts has had
        bool aabbStale = false;       // parts moved or went since the bounds were last taken
        bool crowded = false;         // a pair of it was refused at the cap; to be set aside
        bool parked = false;          // set aside, out of Bullet's world, until there is room
        bool sweepQueued = false;     // given a kinematic target since the last step
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> rb;  // last, so it goes before the shape it uses

        bool compound() const { return !parts.empty(); }
        btCompoundShape& compoundShape() const { return static_cast<btCompoundShape&>(*shape); }
        const Part* partAt(int childIndex) const {
            return childIndex >= 0 && static_cast<std::size_t>(childIndex) < parts.size() ? &parts[childIndex]
                                                                                           : nullptr;
        }
    };

    static Body* bodyOf(const btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }
    static Body* bodyOf(const btBroadphaseProxy* p) {
        return p ? bodyOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
    }

    // Which pairs get contacts at all: solids only where one is dynamic (the
    // only case with a response), and a trigger with anything but another
    // trigger while one of the two can move. Bodies join the world in one
    // filter group, because Bullet's default groups would drop every
    // kinematic-static and kinematic-kinematic pair, and with them the trigger
    // overlaps of characters and animated bodies with still ones; this filter
    // then keeps the broadphase from handing over pairs that cannot matter.
    static bool pairWanted(const Body& a, const Body& b) {
        if (a.isTrigger && b.isTrigger) return false;
        if (a.family != 0 && a.family == b.family) return false;
        if (a.isTrigger || b.isTrigger) return a.motion != Motion::Static || b.motion != Motion::Static;
        return a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
    }

    // Bodies that can be set aside when they crowd the broadphase: the still
    // world and the characters stay.
    static bool parkable(const Body& b) { return b.motion != Motion::Static && !b.isCharacter; }

    // Also the cap on pairs: past it, a pair not yet kept is refused and the
    // newer of its two movable bodies is marked to be set aside, so that the
    // broadphase stops walking it against everything it overlaps. The
    // broadphase asks again for pairs it already keeps, which stay.
    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            Body* a = bodyOf(p0);
            Body* b = bodyOf(p1);
            if (!a || !b || !pairWanted(*a, *b)) return false;
            if (static_cast<std::size_t>(cache->getNumOverlappingPairs()) < limit || cache->findPair(p0, p1))
                return true;
            refused = true;
            Body* newer = a->id > b->id ? a : b;
            Body* older = newer == a ? b : a;
            Body* out = parkable(*newer) ? newer : parkable(*older) ? older : nullptr;
            if (out && !out->crowded) {
                out->crowded = true;
                crowded->push_back(out->id);
            }
            return false;
        }
        btOverlappingPairCache* cache = nullptr;
        std::vector<BodyId>* crowded = nullptr;
        std::size_t limit = kDefaultPairLimit;
        mutable bool refused = false;
    };

    // The cap on contact manifolds: a pair with no collision algorithm yet is
    // not started once the manifolds are full. Pairs already running go on, so
    // no contact is dropped half way.
    struct Dispatcher final : btCollisionDispatcher {
        explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) { setNearCallback(&nearCallback); }
        static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
            auto& self = static_cast<Dispatcher&>(d);
            if (!pair.m_algorithm && static_cast<std::size_t>(self.getNumManifolds()) >= self.limit) {
                self.refused = true;
                return;
            }
            defaultNearCallback(pair, d, info);
        }
        std::size_t limit = kDefaultPairLimit;
        bool refused = false;
    };

    struct Overlap {
        BodyId trigger;
        PartId triggerPart;
        BodyId other;
        PartId otherPart;
        std::uint64_t triggerUser;
        std::uint64_t otherUser;
        bool crossed = false;  // only met on a kinematic body's way within the step, not touching at its end
        auto key() const { return std::tie(trigger, triggerPart, other, otherPart); }
        bool operator<(const Overlap& o) const { return key() < o.key(); }
        bool samePair(const Overlap& o) const { return key() == o.key(); }
    };

    PairFilter filter;  // before the broadphase, which calls it
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    Broadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btVector3 gravity{0.f, -9.81f, 0.f};

    std::unordered_map<BodyId, std::unique_ptr<Body>> bodies;
    BodyId nextId = 1;

    std::vector<BodyId> staleBounds;
    std::vector<BodyId> crowded;     // marked by the filter, set aside after the call that marked them
    std::deque<BodyId> parkedQueue;  // set aside, oldest first; tried again a few a step
    bool overloadedSinceStep = false;
    bool overloadedLastStep = false;
    std::vector<Overlap> overlaps;  // sorted; as of the last step
    std::vector<Overlap> scratch;   // this step's, before it replaces `overlaps`
    std::vector<TriggerEvent> events;
    std::vector<BodyId> moved;      // given kinematic targets since the last step, to be swept
    std::vector<Overlap> swept;     // what their paths crossed in this step

    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        filter.cache = broadphase.getOverlappingPairCache();
        filter.crowded = &crowded;
        crowded.reserve(64);
        world.setGravity(gravity);
        // Static bodies move only when teleported, which refreshes their bounds
        // there; the step need only refresh the moving bodies, which never sleep.
        world.setForceUpdateAllAabbs(false);
        overlaps.reserve(64);
        scratch.reserve(64);
        moved.reserve(64);
        swept.reserve(64);
        staleBounds.reserve(64);
        events.reserve(64);
    }

    ~Impl() {
        for (auto& [id, b] : bodies)
            if (!b->parked) world.removeRigidBody(b->rb.get());
    }

    Body* find(BodyId id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : it->second.get();
    }

    static btTransform bulletTransform(const Body& b, const Pose& p) {
        if (b.isCharacter) return btTransform(btQuaternion::getIdentity(), toBt(p.position));
        const btTransform t(toBt(normalised(p.rotation)), toBt(p.position));
        return t * btTransform(btQuaternion::getIdentity(), b.offset);
    }

    static Pose poseOf(const Body& b) {
        const btTransform& t = b.rb->getWorldTransform();
        if (b.isCharacter) return {toGlm(t.getOrigin()), b.characterRotation};
        const btTransform origin = t * btTransform(btQuaternion::getIdentity(), -b.offset);
        return {toGlm(origin.getOrigin()), toGlm(origin.getRotation())};
    }

    void addToWorld(Body& b) {
        // One group for all: pairs are chosen by PairFilter, not by groups.
        world.addRigidBody(b.rb.get(), int(btBroadphaseProxy::DefaultFilter), int(btBroadphaseProxy::AllFilter));
        applyGravity(b);
    }

    // Gravity is set on each body here rather than by the world: Bullet's
    // setGravity skips sleeping bodies and addRigidBody overwrites a body's own.
    void applyGravity(Body& b) const {
        b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        const bool falls = b.motion == Motion::Dynamic && b.useGravity;
        b.rb->setGravity(falls ? gravity : btVector3(0, 0, 0));
    }

    // Flags, mass and activation for the body's motion. Only while the body is
    // out of the world: Bullet sorts bodies into static and moving on adding.
    static void configure(Body& b) {
        btRigidBody& rb = *b.rb;
        int flags =
            rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const btVector3 zero(0, 0, 0);
        switch (b.motion) {
            case Motion::Static:
                rb.setMassProps(0, zero);
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                rb.setLinearVelocity(zero);
                rb.setAngularVelocity(zero);
                break;
            case Motion::Kinematic:
                // setMassProps(0) marks the body static; the flags below say otherwise.
                rb.setMassProps(0, zero);
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                rb.setLinearVelocity(zero);
                rb.setAngularVelocity(zero);
                break;
            case Motion::Dynamic: {
                btVector3 inertia(0, 0, 0);
                b.shape->calculateLocalInertia(b.mass, inertia);
                // Keeps the velocity a kinematic body had, so a thrown ragdoll flies on.
                rb.setMassProps(b.mass, inertia);
                break;
            }
        }
        rb.setCollisionFlags(flags);
        rb.updateInertiaTensor();
        rb.clearForces();
        // Moving bodies never sleep: a sleeping body ignores gravity changes,
        // new velocities and kinematic targets until something wakes it.
        rb.forceActivationState(b.motion == Motion::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }

    BodyId create(const BodyDesc& d, const Pose& pose, bool isCharacter) {
        validate(d, pose);
        auto b = std::make_unique<Body>();
        b->id = nextId++;
        b->user = d.user;
        b->layer = d.layer;
        b->motion = d.motion;
        b->isTrigger = d.isTrigger;
        b->isCharacter = isCharacter;
        b->useGravity = d.useGravity;
        b->mass = d.mass;
        b->family = d.family;
        b->shapeDesc = d.shape;
        b->characterRotation = normalised(pose.rotation);
        b->layerBits = 1u << d.layer;
        if (d.parts.empty()) {
            BuiltShape s = buildShape(d.shape, d.motion);
            b->mesh = std::move(s.mesh);
            b->shape = std::move(s.shape);
            b->offset = s.offset;
        } else {
            // No tree over the children: Bullet's tree degenerates into a list
            // when many children share a place, and each insertion then walks
            // all of them. Without it adding a part costs the same at any size,
            // and a contact or ray tests the children one after another.
            b->shape = std::make_unique<btCompoundShape>(false, static_cast<int>(d.parts.size()));
            b->parts.reserve(d.parts.size());
            for (const PartDesc& p : d.parts) insertPart(*b, p);
        }
        b->rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, b->shape.get()));
        b->rb->setUserPointer(b.get());
        configure(*b);
        const btTransform t = bulletTransform(*b, pose);
        b->rb->setWorldTransform(t);
        b->rb->setInterpolationWorldTransform(t);
        addToWorld(*b);
        const BodyId id = b->id;
        bodies.emplace(id, std::move(b));
        parkCrowded();
        return id;
    }

    // How many set-aside bodies a step tries to bring back, and how full the
    // pairs may be for it to try: a few at a time, so that the crowd that put
    // them aside is not walked all over again at once.
    static constexpr int kReturnsPerStep = 16;

    // A body set aside has no broadphase entry to update.
    void updateAabb(Body& b) {
        if (!b.parked) world.updateSingleAabb(b.rb.get());
    }

    void park(Body& b) {
        if (b.parked) return;
        world.removeRigidBody(b.rb.get());
        b.parked = true;
        parkedQueue.push_back(b.id);
        forgetOverlaps(b.id, 0, true);
    }

    void parkCrowded() {
        if (filter.refused || dispatcher.refused) overloadedSinceStep = true;
        filter.refused = dispatcher.refused = false;
        for (BodyId id : crowded)
            if (Body* b = find(id)) {
                b->crowded = false;
                park(*b);
            }
        crowded.clear();
    }

    void unparkSome() {
        const std::size_t pairs = static_cast<std::size_t>(broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
        if (parkedQueue.empty() || pairs >= filter.limit - filter.limit / 4) return;
        for (int i = 0; i < kReturnsPerStep && !parkedQueue.empty(); ++i) {
            const BodyId id = parkedQueue.front();
            parkedQueue.pop_front();
            Body* b = find(id);
            if (!b || !b->parked) continue;
            b->parked = false;
            addToWorld(*b);
        }
        parkCrowded();
    }

    static btTransform partTransform(const Body::Part& p, const Pose& pose) {
        return btTransform(toBt(normalised(pose.rotation)), toBt(pose.position)) * p.offset;
    }

    // Parts are convex whatever the body's motion, so a part's shape never
    // has to change when the body starts or stops moving.
    static PartId insertPart(Body& b, const PartDesc& d) {
        BuiltShape s = buildShape(d.shape, Motion::Dynamic);
        Body::Part part{b.nextPart++, d.user, d.layer, std::move(s.shape),
                        btTransform(btQuaternion::getIdentity(), s.offset)};
        b.compoundShape().addChildShape(partTransform(part, d.pose), part.shape.get());
        b.partIndex.emplace(part.id, b.parts.size());
        b.layerBits |= 1u << d.layer;
        b.parts.push_back(std::move(part));
        return b.parts.back().id;
    }

    // Bullet's inertia of a compound comes from its bounds.
    static void refreshMass(Body& b) {
        if (b.motion != Motion::Dynamic) return;
        btVector3 inertia(0, 0, 0);
        b.shape->calculateLocalInertia(b.mass, inertia);
        b.rb->setMassProps(b.mass, inertia);
        b.rb->updateInertiaTensor();
    }

    void markStale(Body& b) {
        if (b.aabbStale) return;
        b.aabbStale = true;
        staleBounds.push_back(b.id);
    }

    // Before anything reads the broadphase: the bounds of compounds whose
    // parts moved or went, taken once however many changed.
    void refreshBounds() {
        for (BodyId id : staleBounds) {
            Body* b = find(id);
            if (!b || !b->aabbStale) continue;
            b->aabbStale = false;
            b->compoundShape().recalculateLocalAabb();
            refreshMass(*b);
            updateAabb(*b);
        }
        staleBounds.clear();
    }

    // Removal is not leaving: the overlaps of what goes end without an Exit.
    void forgetOverlaps(BodyId id, PartId part, bool wholeBody) {
        auto gone = [&](BodyId body, PartId p) { return body == id && (wholeBody || p == part); };
        overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(),
                                      [&](const Overlap& o) {
                                          return gone(o.trigger, o.triggerPart) || gone(o.other, o.otherPart);
                                      }),
                       overlaps.end());
    }

    void updateOverlaps() {
        scratch.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const Body* a = bodyOf(m->getBody0());
            const Body* b = bodyOf(m->getBody1());
            if (!a || !b || a->isTrigger == b->isTrigger) continue;
            if (a->motion == Motion::Static && b->motion == Motion::Static) continue;
            // A manifold keeps points out to the contact-breaking distance, so
            // only a point at or past the surface means the two overlap. Each
            // point names the compound child it lies on.
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > kTouching) continue;
                const Body::Part* pa = a->compound() ? a->partAt(pt.m_index0) : nullptr;
                const Body::Part* pb = b->compound() ? b->partAt(pt.m_index1) : nullptr;
                if ((a->compound() && !pa) || (b->compound() && !pb)) continue;
                const bool aIsTrigger = a->isTrigger;
                const Body& t = aIsTrigger ? *a : *b;
                const Body& o = aIsTrigger ? *b : *a;
                const Body::Part* tp = aIsTrigger ? pa : pb;
                const Body::Part* op = aIsTrigger ? pb : pa;
                scratch.push_back({t.id, tp ? tp->id : 0, o.id, op ? op->id : 0, tp ? tp->user : t.user,
                                   op ? op->user : o.user});
            }
        }
        // A pair that a path crossed counts as touching in this step, so it
        // enters now (or stays, crossed again) and leaves in the next one. A
        // pair that was in contact at the end of the last step is left to its
        // contacts: the way out of a marker starts inside it, and it must
        // leave on time.
        for (const Overlap& o : swept) {
            const auto was = std::lower_bound(overlaps.begin(), overlaps.end(), o);
            if (was != overlaps.end() && was->samePair(o) && !was->crossed) continue;
            scratch.push_back(o);
        }
        swept.clear();
        // A pair both touched and crossed is a contact.
        std::sort(scratch.begin(), scratch.end(), [](const Overlap& a, const Overlap& b) {
            return a < b || (a.samePair(b) && !a.crossed && b.crossed);
        });
        scratch.erase(std::unique(scratch.begin(), scratch.end(),
                                  [](const Overlap& x, const Overlap& y) { return x.samePair(y); }),
                      scratch.end());

        // Both lists are sorted, so one merge gives every pair's phase in order.
        events.clear();
        auto emit = [this](const Overlap& o, TriggerPhase p) {
            events.push_back({o.trigger, o.other, o.triggerUser, o.otherUser, p, o.triggerPart, o.otherPart});
        };
        std::size_t i = 0, j = 0;
        while (i < overlaps.size() || j < scratch.size()) {
            if (j == scratch.size() || (i < overlaps.size() && overlaps[i] < scratch[j])) {
                emit(overlaps[i++], TriggerPhase::Exit);
            } else if (i == overlaps.size() || scratch[j] < overlaps[i]) {
                emit(scratch[j++], TriggerPhase::Enter);
            } else {
                emit(scratch[j++], TriggerPhase::Stay);
                ++i;
            }
        }
        overlaps.swap(scratch);
    }

    // Every body a moving body's path meets that it could touch as a
    // trigger pair, part by part, whether or not it is the nearest.
    struct PathCallback final : btCollisionWorld::ConvexResultCallback {
        PathCallback(const Body& moverBody, const Body::Part* moverPart, std::vector<Overlap>& found)
            : mover(moverBody), part(moverPart), out(found) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const Body* o = bodyOf(proxy);
            return o && o != &mover && o->isTrigger != mover.isTrigger && pairWanted(mover, *o);
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            meet(r.m_hitCollisionObject, r.m_localShapeInfo);
            return m_closestHitFraction;  // 1: the rest of the path is still looked at
        }

        // A compound's child comes with its index.
        void meet(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
            const Body* o = bodyOf(object);
            if (!o) return;
            const Body::Part* op = nullptr;
            if (o->compound()) {
                op = info ? o->partAt(info->m_triangleIndex) : nullptr;
                if (!op) return;
            }
            add(*o, op);
        }

        void add(const Body& o, const Body::Part* op) {
            const bool moverIsTrigger = mover.isTrigger;
            const Body& t = moverIsTrigger ? mover : o;
            const Body& x = moverIsTrigger ? o : mover;
            const Body::Part* tp = moverIsTrigger ? part : op;
            const Body::Part* xp = moverIsTrigger ? op : part;
            out.push_back({t.id, tp ? tp->id : 0, x.id, xp ? xp->id : 0, tp ? tp->user : t.user,
                           xp ? xp->user : x.user, true});
        }

        const Body& mover;
        const Body::Part* part;
        std::vector<Overlap>& out;
    };

    struct PathRay final : btCollisionWorld::ClosestRayResultCallback {
        PathRay(const btVector3& from, const btVector3& to, PathCallback& pairs)
            : ClosestRayResultCallback(from, to), found(pairs) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return found.needsCollision(proxy); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
            found.meet(r.m_collisionObject, r.m_localShapeInfo);
            return m_closestHitFraction;
        }
        PathCallback& found;
    };

    // A kinematic body moved across something within one step (a tool
    // swiped over a marker between two frames) would only be tested where it
    // lands, and miss it: its shape is swept along the way it went, from
    // where the last step left it to its target, and what it crossed counts
    // as touched in this step. A convex shape is swept as it is, a compound
    // part by part; a triangle surface follows its origin's path as a ray.
    void sweepMoved() {
        swept.clear();
        for (BodyId id : moved) {
            Body* b = find(id);
            if (!b) continue;
            b->sweepQueued = false;
            if (b->parked || b->motion != Motion::Kinematic || b->isCharacter) continue;
            const btTransform& from = b->rb->getInterpolationWorldTransform();
            const btTransform& to = b->rb->getWorldTransform();
            if ((to.getOrigin() - from.getOrigin()).length2() < kMinMove * kMinMove &&
                std::abs(to.getRotation().dot(from.getRotation())) > btScalar(1) - btScalar(1e-6))
                continue;
            if (b->compound()) {
                const btCompoundShape& c = b->compoundShape();
                for (int i = 0; i < c.getNumChildShapes(); ++i) {
                    const btCollisionShape* child = c.getChildShape(i);
                    if (!child->isConvex()) continue;
                    PathCallback found(*b, b->partAt(i), swept);
                    const btTransform& local = c.getChildTransform(i);
                    world.convexSweepTest(static_cast<const btConvexShape*>(child), from * local, to * local, found);
                }
            } else if (b->shape->isConvex()) {
                PathCallback found(*b, nullptr, swept);
                world.convexSweepTest(static_cast<const btConvexShape*>(b->shape.get()), from, to, found);
            } else {
                PathCallback found(*b, nullptr, swept);
                PathRay ray(from.getOrigin(), to.getOrigin(), found);
                world.rayTest(from.getOrigin(), to.getOrigin(), ray);
            }
        }
        moved.clear();
    }

    // Nearest hit of a convex sweep that goes into a surface, for the character.
    struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
        SweepCallback(const btCollisionObject* selfObject, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), self(selfObject), dir((to - from).normalized()) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Its own capsule is always touching it; triggers are walked through.
            return o != self && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.length2() < 1e-12f || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            n.normalize();
            if (n.dot(dir) > -kFacing) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_hitCollisionObject = r.m_hitCollisionObject;
            m_hitNormalWorld = n;
            m_hitPointWorld = r.m_hitPointLocal;
            return r.m_hitFraction;
        }

        const btCollisionObject* self;
        btVector3 dir;
    };

    struct Sweep {
        bool hit = false;
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
    };

    Sweep sweep(const Body& c, const btVector3& from, const btVector3& move) const {
        const btTransform a(btQuaternion::getIdentity(), from);
        const btTransform b(btQuaternion::getIdentity(), from + move);
        SweepCallback cb(c.rb.get(), a.getOrigin(), b.getOrigin());
        world.convexSweepTest(static_cast<const btConvexShape*>(c.shape.get()), a, b, cb);
        Sweep s;
        if (cb.hasHit()) {
            s.hit = true;
            s.fraction = cb.m_closestHitFraction;
            s.normal = cb.m_hitNormalWorld;
        }
        return s;
    }

    struct Slide {
        btVector3 end;
        MoveResult flags{false, false, false};
    };

    // Moves the character's capsule from `from` by `move`, sliding along what
    // it hits. Ground (normals within `groundCos` of up) is slid along as it
    // lies, so the character walks up it, and it stops a fall. A steeper
    // surface facing up is slid along as an upright wall whenever following
    // it would lift the character, so a steep slope is never climbed, while a
    // fall onto it still slides down.
    Slide slide(const Body& c, const btVector3& from, btVector3 remaining, btScalar groundCos) const {
        Slide out{from};
        btVector3 lastNormal(0, 0, 0);
        for (int i = 0; i < kMaxSlides; ++i) {
            const btScalar len = remaining.length();
            if (!(len > kMinMove) || !std::isfinite(len)) break;
            const btVector3 dir = remaining / len;
            const Sweep s = sweep(c, out.end, remaining);
            if (!s.hit) {
                out.end += remaining;
                break;
            }
            // A fall onto the edge of a face that is ground ends there, as on
            // the face itself.
            const bool ground =
                s.normal.y() >= groundCos ||
                (dir.y() < 0 && s.normal.y() > 0 && standsOn(c, s, out.end + remaining * s.fraction, groundCos));
            if (ground)
                out.flags.grounded = true;
            else if (s.normal.y() <= -groundCos)
                out.flags.hitAbove = true;
            else
                out.flags.hitSides = true;
            // Stop a skin's width off the surface, measured along its normal.
            const btScalar into = -dir.dot(s.normal);
            const btScalar travel = std::max(btScalar(0), len * s.fraction - kSkin / into);
            out.end += dir * travel;
            // Slide: what is left of the move, less the part that goes into the surface.
            btVector3 rest = dir * (len - travel);
            btVector3 normal = s.normal;
            // What is left of a fall ends on ground: sliding it down the ground
            // would make a character standing on a slope creep down it.
            if (ground && rest.y() < 0) rest.setY(0);
            btVector3 along = rest - normal * rest.dot(normal);
            // A steep surface, and an edge stood on, are upright walls to
            // what is left of the move.
            if (normal.y() > 0 && normal.y() < groundCos && (ground || along.y() > std::max(btScalar(0), rest.y()))) {
                const btVector3 flat(normal.x(), 0, normal.z());
                const btScalar fl = flat.length();
                normal = fl > 1e-6f ? flat / fl : btVector3(0, 0, 0);
                along = rest - normal * rest.dot(normal);
            }
            rest = along;
            if (rest.dot(lastNormal) < 0) {
                // Sliding off this surface would go back into the last one: in a
                // crease, so follow the line where the two meet.
                btVector3 crease = lastNormal.cross(normal);
                const btScalar cl = crease.length();
                rest = cl > 1e-4f ? (crease / cl) * rest.dot(crease / cl) : btVector3(0, 0, 0);
            }
            lastNormal = normal;
            remaining = rest;
        }
        return out;
    }

    // Whether a downward sweep of the character ended on something to stand
    // on: ground, or the edge of a face that is ground. On an edge the sweep's
    // normal leans away from the face, so the face itself is looked at just
    // past the touching point, against that lean. `at` is where the capsule's
    // centre touched; `touchY` gets the height of the touching point.
    bool standsOn(const Body& c, const Sweep& down, const btVector3& at, btScalar groundCos,
                  btScalar* touchY = nullptr) const {
        const btScalar radius = c.shapeDesc.radius;
        const btVector3 foot = at - btVector3(0, std::max(btScalar(0), c.shapeDesc.height / 2 - radius), 0);
        const btVector3 touch = foot - down.normal * radius;
        if (touchY) *touchY = touch.y();
        if (down.normal.y() >= groundCos) return true;
        btVector3 inward(-down.normal.x(), 0, -down.normal.z());
        const btScalar il = inward.length();
        if (!(down.normal.y() > 0) || !(il > 1e-6f)) return false;
        inward /= il;
        const btVector3 from = touch + inward * (2 * kSkin) + btVector3(0, 4 * kSkin, 0);
        const btVector3 to = from - btVector3(0, 8 * kSkin, 0);
        struct FaceRay final : btCollisionWorld::ClosestRayResultCallback {
            FaceRay(const btCollisionObject* selfObject, const btVector3& a, const btVector3& b)
                : ClosestRayResultCallback(a, b), self(selfObject) {}
            // Not the character's own capsule, which the ray may graze, nor triggers.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != self && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
            }
            const btCollisionObject* self;
        } cb(c.rb.get(), from, to);
        world.rayTest(from, to, cb);
        return cb.hasHit() && cb.m_hitNormalWorld.normalized().y() >= groundCos;
    }

    struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
        RayCallback(const btVector3& from, const btVector3& to, std::uint32_t layerMask, bool withTriggers)
            : ClosestRayResultCallback(from, to), mask(layerMask), hitTriggers(withTriggers) {
            // Bullet's default sub-simplex cast leaves a sphere's normal about a
            // degree off; the GJK cast gets normals and distances right.
            m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        }

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const Body* b = bodyOf(proxy);
            return b && (mask & b->layerBits) && (hitTriggers || !b->isTrigger);
        }

        // A compound's children come through one by one, each with its index.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const Body* b = bodyOf(r.m_collisionObject);
            const Body::Part* p = nullptr;
            if (b && b->compound()) {
                p = r.m_localShapeInfo ? b->partAt(r.m_localShapeInfo->m_triangleIndex) : nullptr;
                if (!p || !((mask >> p->layer) & 1u)) return m_closestHitFraction;
            }
            part = p;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }

        std::uint32_t mask;
        bool hitTriggers;
        const Body::Part* part = nullptr;
    };
};

void validateShape(const ShapeDesc& shape) { checkShape(shape); }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(glm::vec3 g) {
    impl_->gravity = toBt(g);
    impl_->world.setGravity(impl_->gravity);
    for (auto& [id, b] : impl_->bodies) impl_->applyGravity(*b);
}

glm::vec3 PhysicsWorld::gravity() const { return toGlm(impl_->gravity); }

BodyId PhysicsWorld::addBody(const BodyDesc& desc, const Pose& pose) { return impl_->create(desc, pose, false); }

BodyId PhysicsWorld::addCharacter(float radius, float height, const Pose& pose, std::uint32_t layer,
                                  std::uint64_t user, std::uint64_t family) {
    BodyDesc d;
    d.shape.kind = ShapeKind::Capsule;
    d.shape.radius = radius;
    d.shape.height = height;
    d.shape.axis = 1;
    d.motion = Motion::Kinematic;
    d.layer = layer;
    d.user = user;
    d.family = family;
    return impl_->create(d, pose, true);
}

void PhysicsWorld::removeBody(BodyId id) {
    auto it = impl_->bodies.find(id);
    if (it == impl_->bodies.end()) return;
    if (!it->second->parked) impl_->world.removeRigidBody(it->second->rb.get());
    impl_->forgetOverlaps(id, 0, true);
    impl_->bodies.erase(it);
}

PartId PhysicsWorld::addPart(BodyId id, const PartDesc& part) {
    Impl::Body* b = impl_->find(id);
    if (!b || !b->compound()) return 0;
    require(part.layer <= 31, "PhysicsWorld: layer must be 0..31");
    require(finite(part.pose), "PhysicsWorld: a part's pose must be finite");
    checkShape(part.shape);
    const PartId p = Impl::insertPart(*b, part);
    // Adding only ever grows the bounds, which addChildShape has done.
    Impl::refreshMass(*b);
    impl_->updateAabb(*b);
    return p;
}

void PhysicsWorld::removePart(BodyId id, PartId part) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->parts.size() < 2) return;
    auto it = b->partIndex.find(part);
    if (it == b->partIndex.end()) return;
    const std::size_t i = it->second;
    b->partIndex.erase(it);
    b->compoundShape().removeChildShapeByIndex(static_cast<int>(i));
    if (i + 1 != b->parts.size()) {
        b->parts[i] = std::move(b->parts.back());
        b->partIndex[b->parts[i].id] = i;
    }
    b->parts.pop_back();
    impl_->forgetOverlaps(id, part, false);
    impl_->markStale(*b);
}

void PhysicsWorld::setPartPose(BodyId id, PartId part, const Pose& pose) {
    Impl::Body* b = impl_->find(id);
    if (!b || !finite(pose)) return;
    auto it = b->partIndex.find(part);
    if (it == b->partIndex.end()) return;
    const Impl::Body::Part& p = b->parts[it->second];
    b->compoundShape().updateChildTransform(static_cast<int>(it->second), Impl::partTransform(p, pose), false);
    impl_->markStale(*b);
}

std::size_t PhysicsWorld::partCount(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? b->parts.size() : 0;
}

void PhysicsWorld::setPairLimit(std::size_t pairs) {
    impl_->filter.limit = pairs;
    impl_->dispatcher.limit = pairs;
}

std::size_t PhysicsWorld::pairLimit() const { return impl_->filter.limit; }

bool PhysicsWorld::overloaded() const { return impl_->overloadedLastStep; }

std::size_t PhysicsWorld::setAsideCount() const {
    std::size_t n = 0;
    for (const auto& [id, b] : impl_->bodies) n += b->parked;
    return n;
}

std::size_t PhysicsWorld::pairCount() const {
    return static_cast<std::size_t>(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

void PhysicsWorld::setPose(BodyId id, const Pose& pose) {
    Impl::Body* b = impl_->find(id);
    if (!b || !finite(pose)) return;
    btRigidBody& rb = *b->rb;
    if (b->isCharacter) b->characterRotation = normalised(pose.rotation);
    const btTransform t = Impl::bulletTransform(*b, pose);
    // Both transforms, so a kinematic body gets no velocity from the jump.
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    if (b->motion == Motion::Kinematic) {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else if (b->motion == Motion::Dynamic) {
        // The world-space inertia follows the rotation; Bullet only refreshes it
        // when it integrates.
        rb.updateInertiaTensor();
        rb.activate(true);
    }
    impl_->updateAabb(*b);
}

void PhysicsWorld::halt(BodyId id) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->motion != Motion::Dynamic) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->clearForces();
}

Pose PhysicsWorld::pose(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? Impl::poseOf(*b) : Pose{};
}

void PhysicsWorld::setMotion(BodyId id, Motion m) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->isCharacter || b->motion == m) return;
    const Pose p = Impl::poseOf(*b);
    btRigidBody& rb = *b->rb;
    // A mesh is a triangle surface unless dynamic, when it is its hull.
    std::optional<BuiltShape> reshaped;
    if (!b->compound() && b->shapeDesc.kind == ShapeKind::Mesh &&
        (b->motion == Motion::Dynamic) != (m == Motion::Dynamic))
        reshaped = buildShape(b->shapeDesc, m);
    if (!b->parked) impl_->world.removeRigidBody(&rb);
    b->motion = m;
    if (reshaped) {
        rb.setCollisionShape(reshaped->shape.get());
        std::swap(b->mesh, reshaped->mesh);
        std::swap(b->shape, reshaped->shape);
        b->offset = reshaped->offset;
    }
    Impl::configure(*b);
    const btTransform t = Impl::bulletTransform(*b, p);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.updateInertiaTensor();
    if (b->parked)
        impl_->applyGravity(*b);
    else
        impl_->addToWorld(*b);
    impl_->parkCrowded();
}

Motion PhysicsWorld::motion(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? b->motion : Motion::Static;
}

void PhysicsWorld::setVelocity(BodyId id, glm::vec3 v) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->motion != Motion::Dynamic || !finite(v)) return;
    b->rb->setLinearVelocity(toBt(v));
    b->rb->activate(true);
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    if (!b || b->motion == Motion::Static) return glm::vec3(0.f);
    return toGlm(b->rb->getLinearVelocity());
}

void PhysicsWorld::setUseGravity(BodyId id, bool on) {
    Impl::Body* b = impl_->find(id);
    if (!b) return;
    b->useGravity = on;
    impl_->applyGravity(*b);
    b->rb->activate(true);
}

void PhysicsWorld::setKinematicTarget(BodyId id, const Pose& pose) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->motion != Motion::Kinematic || b->isCharacter || !finite(pose)) return;
    // Only the world transform: the step derives the body's velocity from the
    // interpolation transform (where it was) to this one, and sweeps the body
    // along the same way.
    b->rb->setWorldTransform(Impl::bulletTransform(*b, pose));
    impl_->updateAabb(*b);
    if (!b->sweepQueued) {
        b->sweepQueued = true;
        impl_->moved.push_back(id);
    }
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.f) || !std::isfinite(dt)) {
        impl_->events.clear();
        return;
    }
    impl_->refreshBounds();
    impl_->unparkSome();
    // Before the step, which moves kinematic bodies to their targets and
    // forgets where they came from.
    impl_->sweepMoved();
    // No substeps: with maxSubSteps 0 Bullet takes exactly one step of dt.
    impl_->world.stepSimulation(dt, 0);
    impl_->parkCrowded();
    impl_->updateOverlaps();
    impl_->overloadedLastStep = impl_->overloadedSinceStep;
    impl_->overloadedSinceStep = false;
}

const std::vector<TriggerEvent>& PhysicsWorld::triggerEvents() const { return impl_->events; }

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, bool hitTriggers) const {
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0.f) || layerMask == 0) return std::nullopt;
    const glm::vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kMaxRay);
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + dir * reach);
    if (!finite(origin)) return std::nullopt;
    impl_->refreshBounds();
    Impl::RayCallback cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    const float distance = cb.m_closestHitFraction * reach;
    const Impl::Body* b = Impl::bodyOf(cb.m_collisionObject);
    return RayHit{b->id, cb.part ? cb.part->id : 0, cb.part ? cb.part->user : b->user, origin + dir * distance,
                  toGlm(cb.m_hitNormalWorld.normalized()), distance};
}

MoveResult PhysicsWorld::moveCharacter(BodyId id, glm::vec3 displacement, const CharacterLimits& limits) {
    MoveResult r{false, false, false};
    Impl::Body* c = impl_->find(id);
    if (!c || !c->isCharacter || !finite(displacement)) return r;
    impl_->refreshBounds();
    btRigidBody& rb = *c->rb;
    const btVector3 start = rb.getWorldTransform().getOrigin();
    const btVector3 move = toBt(displacement);
    const btScalar groundCos = std::isfinite(limits.slopeCos) ? limits.slopeCos : kGroundCos;
    const btScalar stepOffset =
        std::isfinite(limits.stepOffset) ? std::max(btScalar(0), btScalar(limits.stepOffset)) : btScalar(0);

    Impl::Slide plain = impl_->slide(*c, start, move, groundCos);
    btVector3 pos = plain.end;
    r = plain.flags;

    // Blocked by something that is not ground while walking on ground: try to
    // step over it (up, along, down). The step holds only if it lands on
    // ground and gets further than walking into the obstacle did.
    const btVector3 flat(move.x(), 0, move.z());
    if (stepOffset > 0 && c->grounded && plain.flags.hitSides && move.y() <= 0 && flat.length() > kMinMove) {
        const Impl::Sweep up = impl_->sweep(*c, start, btVector3(0, stepOffset, 0));
        const btScalar lift = up.hit ? std::max(btScalar(0), stepOffset * up.fraction - kSkin) : stepOffset;
        const btVector3 raised = start + btVector3(0, lift, 0);
        const Impl::Slide along = impl_->slide(*c, raised, flat, groundCos);
        const btScalar drop = lift - move.y() + 2 * kSkin;
        const Impl::Sweep down = impl_->sweep(*c, along.end, btVector3(0, -drop, 0));
        const btVector3 landed = along.end + btVector3(0, -std::max(btScalar(0), drop * down.fraction - kSkin), 0);
        const auto progress = [&start](const btVector3& p) {
            return btVector3(p.x() - start.x(), 0, p.z() - start.z()).length();
        };
        btScalar touchY = 0;
        const btScalar footY = start.y() - c->shapeDesc.height / 2;
        if (down.hit &&
            impl_->standsOn(*c, down, along.end - btVector3(0, drop * down.fraction, 0), groundCos, &touchY) &&
            touchY <= footY + stepOffset + kSkin && progress(landed) > progress(plain.end) + kMinMove) {
            pos = landed;
            r = along.flags;
            r.grounded = true;
        }
    }

    if (!r.grounded) {
        // Standing on a floor but moving along it never sweeps into it: look
        // just under the feet.
        const btVector3 probe(0, -2 * kSkin, 0);
        const Impl::Sweep s = impl_->sweep(*c, pos, probe);
        r.grounded = s.hit && impl_->standsOn(*c, s, pos + probe * s.fraction, groundCos);
    }

    if (pos != start) {
        // The world transform only: the next step takes the character's velocity
        // from the distance moved, so it pushes what it walks into.
        btTransform t = rb.getWorldTransform();
        t.setOrigin(pos);
        rb.setWorldTransform(t);
        impl_->updateAabb(*c);
    }
    c->grounded = r.grounded;
    return r;
}

bool PhysicsWorld::isGrounded(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b && b->grounded;
}

std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

}  // namespace engine::physics
