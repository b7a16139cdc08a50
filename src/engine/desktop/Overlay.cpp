// The developer overlay through Dear ImGui's SDL2 and OpenGL 3 back-ends. A
// build without ImGui keeps the same interface: F1 does nothing.
#include "engine/desktop/Overlay.h"

#include <cstdio>

#include "platform/SceneEvent.h"

namespace engine::desktop {

// Every branch writes through snprintf, which cuts at `size` and still ends the text with a zero.
// `at` must point at the type `kind` names, since the casts are unchecked. `info` may be null: an
// enum then shows as 0 and a list as 0 entries.
void formatValue(FieldKind kind, const ValueInfo* info, void* at, char* out, std::size_t size) {
    if (size == 0) return;
    auto d = [](float f) { return static_cast<double>(f); };
    switch (kind) {
        case FieldKind::Bool: std::snprintf(out, size, "%s", *static_cast<bool*>(at) ? "true" : "false"); return;
        case FieldKind::Int: std::snprintf(out, size, "%d", *static_cast<int*>(at)); return;
        case FieldKind::Float: std::snprintf(out, size, "%g", d(*static_cast<float*>(at))); return;
        case FieldKind::String: std::snprintf(out, size, "\"%s\"", static_cast<std::string*>(at)->c_str()); return;
        case FieldKind::Vec3: {
            const Vec3& v = *static_cast<Vec3*>(at);
            std::snprintf(out, size, "(%g, %g, %g)", d(v.x), d(v.y), d(v.z));
            return;
        }
        case FieldKind::Color: {
            const Color& c = *static_cast<Color*>(at);
            std::snprintf(out, size, "(%g, %g, %g, %g)", d(c.r), d(c.g), d(c.b), d(c.a));
            return;
        }
        case FieldKind::ObjectRef: {
            const SceneObject* o = static_cast<Ref<SceneObject>*>(at)->get();
            std::snprintf(out, size, "%s", o ? o->name().c_str() : "(none)");
            return;
        }
        // Every reference holds only a handle; which type it names the field's shape says.
        case FieldKind::BehaviourRef: std::snprintf(out, size, "(reference)"); return;
        case FieldKind::Event:
            std::snprintf(out, size, "%zu bindings", static_cast<SceneEvent*>(at)->bindings().size());
            return;
        case FieldKind::Enum: {
            // The number is read through the shape and not by a cast to int, because an enum may
            // be stored in another width. A value without a name falls back to its number.
            const int v = info && info->getInt ? info->getInt(at) : 0;
            const std::string* n = info && info->enumeration ? info->enumeration->nameOf(v) : nullptr;
            if (n) std::snprintf(out, size, "%s", n->c_str());
            else std::snprintf(out, size, "%d", v);
            return;
        }
        case FieldKind::List:
            std::snprintf(out, size, "%zu entries", info && info->size ? info->size(at) : std::size_t{0});
            return;
        case FieldKind::Record: std::snprintf(out, size, "{...}"); return;
    }
    // Reached when `kind` matches no case: the caller still gets an empty string, not an unset
    // buffer.
    out[0] = 0;
}

}  // namespace engine::desktop

#ifdef SURGEON_IMGUI
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "engine/Engine.h"

namespace engine::desktop {
namespace {

// One reflected value, read only; lists and records open to their entries.
void showValue(const char* name, FieldKind kind, const ValueInfo* info, void* at) {
    // The node's identity is the value's address, so it stays open while its label changes, say
    // from 2 entries to 3. A closed node returns before any entry is read. A list whose shape
    // lacks an element or a size falls through to the plain text line at the end.
    if (kind == FieldKind::List && info && info->element && info->size) {
        const std::size_t n = info->size(at);
        if (!ImGui::TreeNode(at, "%s: %zu entries", name, n)) return;
        for (std::size_t i = 0; i < n; ++i) {
            char label[24];
            std::snprintf(label, sizeof label, "[%zu]", i);
            // Bools are fetched by value where the shape offers that, since a packed
            // std::vector<bool> has no bool in memory to point at. Other entries recurse through
            // their address, so lists of records open level by level.
            if (info->element->kind == FieldKind::Bool && info->getBool)
                ImGui::Text("%s: %s", label, info->getBool(at, i) ? "true" : "false");
            else if (info->at)
                showValue(label, info->element->kind, info->element, info->at(at, i));
        }
        ImGui::TreePop();
        return;
    }
    if (kind == FieldKind::Record && info && info->record) {
        if (!ImGui::TreeNode(at, "%s", name)) return;
        for (const FieldInfo& f : info->record->fields) showValue(f.name.c_str(), f.kind, f.value, f.at(at));
        ImGui::TreePop();
        return;
    }
    if (kind == FieldKind::Color) {
        const Color& c = *static_cast<Color*>(at);
        ImGui::ColorButton(name, ImVec4(c.r, c.g, c.b, c.a), ImGuiColorEditFlags_NoTooltip, ImVec2(12, 12));
        ImGui::SameLine();
    }
    char text[160];
    formatValue(kind, info, at, text, sizeof text);
    ImGui::Text("%s: %s", name, text);
}

// A behaviour without reflection data is left out, and a folded header shows no fields. Both cases
// leave before PushID, which keeps push and pop in balance.
void showFields(Behaviour& b) {
    const TypeInfo* type = b.type();
    if (!type || !ImGui::CollapsingHeader(type->name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    ImGui::PushID(&b);
    // Base types' fields first, as scene files list them.
    const TypeInfo* chain[8];
    int depth = 0;
    // Collected from the type towards its base, then walked backwards: for C derived from B
    // derived from A the chain is C, B, A, depth is 3, and the second loop visits 2, 1, 0.
    for (const TypeInfo* t = type; t && depth < 8; t = t->base) chain[depth++] = t;
    while (depth-- > 0)
        for (const FieldInfo& f : chain[depth]->fields) showValue(f.name.c_str(), f.kind, f.value, f.address(b));
    ImGui::PopID();
}

}  // namespace

bool Overlay::available() { return true; }

// One object of the tree and, when opened, its children; a click selects it.
void Overlay::treeNode(SceneObject& o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
    const bool inactive = !o.activeInHierarchy();
    if (inactive) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
    const bool open = ImGui::TreeNodeEx(&o, flags, "%s", o.name().c_str());
    // Popped before the early return and before the children, so the style stack stays even on
    // both paths.
    if (inactive) ImGui::PopStyleColor();
    // IsItemClicked asks about the last item submitted, so this must come before any child is
    // drawn.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = Ref<SceneObject>(&o);
    if (!open) return;
    for (SceneObject* c : o.children()) treeNode(*c);
    ImGui::TreePop();
}

void Overlay::init(SDL_Window* window, SDL_GLContext context, const char* glslVersion, bool shown) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the window layout is not kept between runs
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // The packaged back-end is built for desktop GL; on an ES context it stays off.
    const bool desktopGl = std::strstr(glslVersion, " es") == nullptr;
    // The two results are kept apart because the SDL half may start and the GL half fail; shutdown
    // then stops just the half that runs. A version line such as "#version 300 es" fails the test
    // above, "#version 330 core" passes it.
    sdlReady_ = desktopGl && ImGui_ImplSDL2_InitForOpenGL(window, context);
    ready_ = sdlReady_ && ImGui_ImplOpenGL3_Init(glslVersion);
    // shown_ is never true without ready_, here or in handle, so the other methods test shown_
    // alone before they touch ImGui.
    shown_ = ready_ && shown;
    lastCounter_ = SDL_GetPerformanceCounter();
}

Overlay::~Overlay() { shutdown(); }

void Overlay::shutdown() {
    // No context means init never ran or shutdown already did, so a second call does nothing. The
    // back-ends stop in reverse order and before the context that holds their state. The GL one
    // frees GL objects, so the GL context must still be current.
    if (!ImGui::GetCurrentContext()) return;
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    if (sdlReady_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = sdlReady_ = shown_ = false;
}

bool Overlay::handle(const SDL_Event& e) {
    if (!ready_) return false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        // A repeat is swallowed but does not toggle, or a held F1 would make the overlay flicker.
        // The release is taken too, so the game does not see a key go up whose press it missed.
        if (!e.key.repeat) shown_ = !shown_;
        return true;
    }
    if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F1) return true;
    if (!shown_) return false;
    // While shown, ImGui sees the event even if the game gets it as well, as with mouse motion.
    // The Want flags were set by the last NewFrame, so they describe the frame before this event.
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
        default: return false;
    }
}

bool Overlay::wantsMouse() const { return shown_ && ImGui::GetIO().WantCaptureMouse; }
bool Overlay::wantsKeyboard() const { return shown_ && ImGui::GetIO().WantCaptureKeyboard; }

void Overlay::draw(float stepSeconds, const RenderStats& drawn) {
    // Timed before the hidden check, so the history keeps filling while the overlay is off. At
    // 1,000,000 ticks a second, a difference of 16,000 ticks gives 16 ms.
    const std::uint64_t now = SDL_GetPerformanceCounter();
    frameMs_[frameAt_] = static_cast<float>(static_cast<double>(now - lastCounter_) * 1000.0 /
                                            static_cast<double>(SDL_GetPerformanceFrequency()));
    frameAt_ = (frameAt_ + 1) % kFrames;
    lastCounter_ = now;
    if (!shown_) return;

    // The back-ends go first: ImGui::NewFrame needs the window size and time step that the SDL one
    // sets.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, 520), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    // Begin returns false when the window is folded, yet End must follow either way, just as
    // EndChild must follow BeginChild.
    if (ImGui::Begin("Developer (F1)")) {
        float sum = 0, worst = 0;
        for (float ms : frameMs_) sum += ms, worst = std::max(worst, ms);
        const float mean = sum / kFrames;
        ImGui::Text("frame %.2f ms (%.0f a second), worst %.2f ms", static_cast<double>(mean),
                    mean > 0 ? 1000.0 / static_cast<double>(mean) : 0.0, static_cast<double>(worst));
        ImGui::Text("game step %.2f ms", static_cast<double>(stepSeconds) * 1000.0);
        // frameAt_ now points at the oldest sample, so the plot runs from oldest to newest. The
        // scale reaches at least 20 ms, so small jitter around 16 ms does not fill the graph.
        ImGui::PlotLines("##frames", frameMs_, kFrames, frameAt_, nullptr, 0, std::max(worst, 20.f), ImVec2(-1, 40));
        // What the renderer drew, and what it left out as out of sight.
        for (const auto& [name, pass] : {std::pair{"view", &drawn.view}, std::pair{"shadow", &drawn.shadow}})
            ImGui::Text("%s: %d draws, %lld triangles, %d/%d culled", name, pass->draws, pass->triangles,
                        pass->culled, pass->objects);

        ImGui::Separator();
        if (Engine::hasCurrent()) {
            Engine& e = Engine::current();
            ImGui::Text("%zu objects", e.objects().size());
            if (ImGui::BeginChild("tree", ImVec2(0, 200), true))
                for (SceneObject* o : e.objects())
                    if (!o->parent() && !o->destroyQueued()) treeNode(*o);
            ImGui::EndChild();
        } else {
            ImGui::TextDisabled("no scene");
        }

        ImGui::Separator();
        // Looked up again each frame, so the panel falls back to the hint once the selected object
        // is gone.
        if (SceneObject* o = selected_.get()) {
            ImGui::Text("%s", o->name().c_str());
            ImGui::Text("%s, layer %d, tag %s", o->activeInHierarchy() ? "active" : "inactive", o->layer(),
                        o->tag().c_str());
            const Vec3 p = o->position();
            ImGui::Text("position (%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                        static_cast<double>(p.z));
            for (Behaviour* b : o->behaviours()) showFields(*b);
        } else {
            ImGui::TextDisabled("click an object to see its fields");
        }
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine::desktop

#else

namespace engine::desktop {

bool Overlay::available() { return false; }
// shown_ keeps its initial false, so shown() agrees with what is on screen.
void Overlay::init(SDL_Window*, SDL_GLContext, const char*, bool) {}
Overlay::~Overlay() = default;
void Overlay::shutdown() {}
bool Overlay::handle(const SDL_Event&) { return false; }
bool Overlay::wantsMouse() const { return false; }
bool Overlay::wantsKeyboard() const { return false; }
void Overlay::draw(float, const RenderStats&) {}
void Overlay::treeNode(SceneObject&) {}

}  // namespace engine::desktop

#endif
