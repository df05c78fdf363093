// Figures built from thick lines, circles and polygons around the feet, so that a whole figure
// can lean and fall (death frames) by turning every point about the feet.
#include "FigurePainter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Points relative to the feet, in units of the figure's height (y up), turned by the lean.
struct Frame {
    Canvas& canvas;
    float fx, fy; // feet in picture pixels
    float h;      // figure height in pixels
    // Both must come from the same lean angle, or the turn would also stretch the figure.
    float cosA, sinA;
    // The shift is added before the turn, so it moves along the leaning body rather than straight
    // up the picture.
    float ox = 0.0f, oy = 0.0f; // extra shift in height units (bob, hop)

    float X(float x, float y) const { return fx + ((x + ox) * cosA - (y + oy) * sinA) * h; }
    // The result is subtracted from fy because picture rows grow downwards while the figure's y
    // grows upwards.
    float Y(float x, float y) const { return fy - ((x + ox) * sinA + (y + oy) * cosA) * h; }
    void line(float x0, float y0, float x1, float y1, float w, Rgba c) const
    {
        // Both ends are turned, but the width is only scaled. At least one pixel is kept so that
        // thin strokes survive in small cells: a 0.015 bowstring at a height of 40 would be 0.6
        // pixels wide.
        canvas.line(X(x0, y0), Y(x0, y0), X(x1, y1), Y(x1, y1), std::max(1.0f, w * h), c);
    }
    void dot(float x, float y, float r, Rgba c) const { canvas.fillCircle(X(x, y), Y(x, y), std::max(0.8f, r * h), c); }
    // Takes x, y pairs in height units. The count must be even, since the loop steps by two and
    // stops only when it lands exactly on the end.
    void poly(std::initializer_list<float> pts, Rgba c) const
    {
        std::vector<float> out;
        for (auto it = pts.begin(); it != pts.end(); it += 2) {
            out.push_back(X(*it, *(it + 1)));
            out.push_back(Y(*it, *(it + 1)));
        }
        canvas.polygon(out, c);
    }
};

const Rgba kOutline = rgb(30, 22, 18);
const Rgba kSteel = rgb(200, 205, 215);
const Rgba kWood = rgb(120, 80, 40);

// Draws the weapon from the hand at (hx, hy). The angle is measured from straight up towards the
// right, so 0 points up, a quarter turn points right and 2.6 points down and forward. It is in the
// figure's own axes, so the weapon falls with the body.
void weapon(const Frame& f, FigureLook::Weapon w, float hx, float hy, float angle, Rgba trim)
{
    const float dx = std::sin(angle), dy = std::cos(angle);
    switch (w) {
    case FigureLook::NONE:
        break;
    case FigureLook::SWORD:
    case FigureLook::DAGGER: {
        const float len = w == FigureLook::SWORD ? 0.42f : 0.22f;
        f.line(hx, hy, hx + dx * len, hy + dy * len, 0.05f, kSteel);
        // The guard runs along (-dy, dx), at right angles to the blade, 0.06 to each side of the
        // hand.
        f.line(hx - dy * 0.06f, hy + dx * 0.06f, hx + dy * 0.06f, hy - dx * 0.06f, 0.04f, trim);
        break;
    }
    case FigureLook::AXE:
    case FigureLook::CLUB:
        f.line(hx, hy, hx + dx * 0.4f, hy + dy * 0.4f, 0.05f, kWood);
        // The axe head sits 0.06 off the shaft to one side, whereas the club's knob is centred on
        // the shaft near its end.
        if (w == FigureLook::AXE)
            f.dot(hx + dx * 0.36f + dy * 0.06f, hy + dy * 0.36f - dx * 0.06f, 0.09f, kSteel);
        else
            f.dot(hx + dx * 0.38f, hy + dy * 0.38f, 0.08f, shade(kWood, 0.8f));
        break;
    case FigureLook::LANCE:
        // The hand grips a quarter of the way along: 0.2 of the shaft is behind it and 0.6 in
        // front.
        f.line(hx - dx * 0.2f, hy - dy * 0.2f, hx + dx * 0.6f, hy + dy * 0.6f, 0.04f, kWood);
        f.dot(hx + dx * 0.6f, hy + dy * 0.6f, 0.04f, kSteel);
        break;
    case FigureLook::BOW: {
        // an arc held upright at the hand, the string drawn back by the angle
        for (int k = 0; k < 8; ++k) {
            // Eight short chords cover the angles from -0.9 to 0.9 radians. The string below must
            // use the same 0.9, 0.08 and 0.25, or it would no longer meet the tips of the arc.
            const float a0 = -0.9f + 1.8f * k / 8, a1 = -0.9f + 1.8f * (k + 1) / 8;
            f.line(hx + 0.08f * std::cos(a0), hy + 0.25f * std::sin(a0), hx + 0.08f * std::cos(a1), hy + 0.25f * std::sin(a1), 0.04f, kWood);
        }
        // The string's middle lies 0.04 behind the hand at rest and 0.12 behind it when the angle
        // is a quarter turn. The angle affects nothing else about the bow.
        const float pull = 0.04f + 0.08f * std::fabs(std::sin(angle));
        f.line(hx + 0.08f * std::cos(0.9f), hy + 0.25f * std::sin(0.9f), hx - pull, hy, 0.015f, rgb(230, 230, 210));
        f.line(hx - pull, hy, hx + 0.08f * std::cos(0.9f), hy - 0.25f * std::sin(0.9f), 0.015f, rgb(230, 230, 210));
        break;
    }
    case FigureLook::STAFF:
        // The staff stays nearly upright at any angle; only its top sways, by at most 0.1 to
        // either side.
        f.line(hx, hy - 0.3f, hx + dx * 0.1f, hy + 0.35f, 0.04f, kWood);
        f.dot(hx + dx * 0.1f, hy + 0.38f, 0.06f, shade(trim, 1.5f));
        break;
    }
}

// Standing and walking people, beasts and skeletons share one body plan.
void humanoid(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    const float bulk = look.fBulk;
    const bool bBones = look.shape == FigureLook::SKELETON;
    const Rgba body = bBones ? rgb(235, 230, 215) : look.body;
    // Walking swings the stride between -0.16 and 0.16 over one cycle, and the feet move in
    // opposite directions. With a bulk of 1 and t at 0.75 the left foot reaches 0.10 and the right
    // one -0.10, so the legs cross. Other poses keep a fixed narrow stance.
    const float stride = pose == POSE_WALK ? 0.16f * std::sin(t * 2 * kPi) : 0.06f;
    // Heights are fractions of the figure's height; the head's top comes to 0.99. Hats and raised
    // weapons go above 1 and rely on the clip set in draw. Parts are painted from back to front,
    // so moving a step changes what covers what.
    const float hipY = 0.45f, shoulderY = 0.8f, headY = 0.9f;
    // legs
    f.line(-0.06f * bulk, hipY, -0.06f * bulk - stride, 0.02f, 0.08f * bulk, shade(body, 0.6f));
    f.line(0.06f * bulk, hipY, 0.06f * bulk + stride, 0.02f, 0.08f * bulk, shade(body, 0.7f));
    // cape behind the body
    if (look.bCape)
        f.poly({-0.1f * bulk, shoulderY, 0.1f * bulk, shoulderY, 0.2f * bulk, 0.25f, -0.22f * bulk, 0.22f}, look.trim);
    // body
    if (look.shape == FigureLook::ROBED)
        f.poly({-0.1f * bulk, shoulderY, 0.1f * bulk, shoulderY, 0.2f * bulk, 0.05f, -0.2f * bulk, 0.05f}, body);
    else if (bBones)
        for (int k = 0; k < 4; ++k)
            f.line(-0.09f, hipY + 0.08f * k + 0.04f, 0.09f, hipY + 0.08f * k + 0.04f, 0.025f, body);
    else
        f.line(0.0f, hipY, 0.0f, shoulderY, 0.22f * bulk, body);
    // Bones get a thin spine joining the ribs; everyone else gets a belt in the trim colour.
    if (bBones)
        f.line(0.0f, hipY, 0.0f, shoulderY, 0.03f, body);
    else
        f.line(-0.11f * bulk, hipY + 0.05f, 0.11f * bulk, hipY + 0.05f, 0.04f, look.trim); // belt
    // head
    f.dot(0.0f, headY, 0.09f, bBones ? body : look.skin);
    if (look.shape == FigureLook::BEAST) {
        // The snout reaches 0.12 from the middle, past the head's radius of 0.09, which gives
        // beasts a profile facing right.
        f.dot(0.07f, headY - 0.02f, 0.05f, look.skin); // snout
        f.poly({-0.08f, headY + 0.04f, -0.04f, headY + 0.14f, -0.01f, headY + 0.06f}, shade(look.skin, 0.7f)); // ear
    }
    // A skull is seen from the front with two sockets, while other heads show the one eye of a
    // right-facing profile.
    if (bBones) {
        f.dot(-0.03f, headY + 0.01f, 0.02f, kOutline);
        f.dot(0.03f, headY + 0.01f, 0.02f, kOutline);
    } else {
        f.dot(0.035f, headY + 0.01f, 0.015f, kOutline); // eye, facing right
    }
    if (look.shape == FigureLook::ROBED)
        f.poly({-0.11f, headY + 0.05f, 0.11f, headY + 0.05f, 0.0f, headY + 0.28f}, look.trim); // hat
    else if (!bBones && look.shape != FigureLook::BEAST)
        f.line(-0.08f, headY + 0.06f, 0.08f, headY + 0.06f, 0.05f, look.trim); // helmet brim or hair
    // the weapon arm: down when standing, swinging through the attack, raised for idle
    float angle = 2.6f; // pointing down and forward
    // Attack sweeps from nearly overhead, down and forward: with four phases the angles are 0.3,
    // 0.85, 1.4 and 1.95. Idle and walk sway around a middle angle and so loop smoothly. Any other
    // pose, death included, keeps the lowered arm.
    if (pose == POSE_ATTACK)
        angle = 0.3f + 2.2f * t;
    else if (pose == POSE_IDLE)
        angle = 1.2f + 0.6f * std::sin(t * 2 * kPi);
    else if (pose == POSE_WALK)
        angle = 2.4f + 0.3f * std::sin(t * 2 * kPi);
    // The arm is 0.2 long and uses the same angle as the weapon, so blades and shafts continue its
    // line.
    const float hx = 0.05f * bulk + 0.2f * std::sin(angle), hy = shoulderY - 0.02f + 0.2f * std::cos(angle);
    f.line(0.05f * bulk, shoulderY - 0.02f, hx, hy, 0.06f * bulk, bBones ? body : shade(look.skin, 0.9f));
    // A bow gets its own angle from the cycle, whatever the pose: the string is at rest at t = 0
    // and fully drawn at t = 0.5.
    weapon(f, look.weapon, hx, hy, look.weapon == FigureLook::BOW ? t * kPi : angle, look.trim);
}

// Paints two wings and then a smaller human over their roots. The wings take the trim colour and
// stop beating in death.
void flyer(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    const float flap = std::sin(t * 2 * kPi) * (pose == POSE_DEATH ? 0.0f : 0.2f);
    f.poly({0.0f, 0.6f, -0.45f, 0.75f + flap, -0.35f, 0.5f}, shade(look.trim, 0.9f));
    f.poly({0.0f, 0.6f, 0.45f, 0.75f + flap, 0.35f, 0.5f}, look.trim);
    FigureLook small = look;
    small.shape = FigureLook::HUMAN;
    // The copy draws on the same canvas with the same lean and feet position. Its shift is scaled
    // by its own smaller height, so 0.12 lifts the body by about 0.1 of the full height and leaves
    // it hovering above the shadow.
    Frame g = f;
    g.h = f.h * 0.85f;
    g.oy = 0.12f;
    humanoid(g, small, pose == POSE_DEATH ? POSE_STAND : pose, t);
}

// The trim colours the envelope. No pose is needed here: a falling balloon comes entirely from the
// lean already in the frame, and t only bobs the passenger.
void balloon(const Frame& f, const FigureLook& look, float t)
{
    f.dot(0.0f, 0.72f, 0.27f, look.trim);
    f.dot(-0.08f, 0.8f, 0.08f, shade(look.trim, 1.4f));
    f.line(-0.15f, 0.5f, -0.1f, 0.25f, 0.015f, kOutline);
    f.line(0.15f, 0.5f, 0.1f, 0.25f, 0.015f, kOutline);
    f.poly({-0.14f, 0.25f, 0.14f, 0.25f, 0.11f, 0.05f, -0.11f, 0.05f}, kWood); // basket
    // Painted after the basket, so the passenger's head overlaps its rim.
    f.dot(0.0f, 0.3f + 0.02f * std::sin(t * 2 * kPi), 0.07f, look.skin);
}

// The body colour is the wyrm's and the trim is the rider's. The lance is a fixed stroke, so the
// look's weapon is not consulted.
void rider(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    // Added to the wing tip's height of 0.85: it beats between 0.67 and 1.03, and hangs still at
    // 0.75 in death.
    const float flap = pose == POSE_DEATH ? -0.1f : 0.18f * std::sin(t * 2 * kPi);
    f.line(-0.35f, 0.35f, 0.3f, 0.42f, 0.2f, look.body);                  // wyrm body
    f.line(0.3f, 0.42f, 0.42f, 0.55f, 0.08f, look.body);                  // neck
    f.dot(0.45f, 0.58f, 0.07f, shade(look.body, 1.2f));                   // head
    f.line(-0.35f, 0.35f, -0.48f, 0.25f, 0.06f, look.body);               // tail
    f.poly({-0.1f, 0.45f, 0.1f, 0.45f, -0.05f, 0.85f + flap}, shade(look.body, 0.8f)); // wing
    f.line(-0.05f, 0.15f, -0.08f, 0.02f, 0.05f, shade(look.body, 0.6f));  // legs
    f.line(0.15f, 0.18f, 0.17f, 0.02f, 0.05f, shade(look.body, 0.6f));
    f.line(0.0f, 0.48f, 0.0f, 0.68f, 0.08f, look.trim);                   // the rider
    f.dot(0.0f, 0.73f, 0.05f, look.skin);
    f.line(0.02f, 0.62f, 0.2f, 0.75f, 0.02f, kSteel);
}

void slime(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    // Death flattens the slime instead of turning it: with four phases the squash goes 0.8, 0.675,
    // 0.55, 0.425. Otherwise it wobbles by 15 percent around 1.
    const float squash = pose == POSE_DEATH ? 0.3f + 0.5f * (1.0f - t) : 1.0f + 0.15f * std::sin(t * 2 * kPi);
    // The width is divided by the squash and the height multiplied by it, so the area stays the
    // same. The centre's height equals the vertical radius, which keeps the underside on the
    // ground. Ellipses are not turned by the frame; only their centres are.
    f.canvas.fillEllipse(f.X(0, 0.28f * squash), f.Y(0, 0.28f * squash), 0.42f * f.h / squash * 0.9f, 0.28f * f.h * squash, look.body);
    f.canvas.fillEllipse(f.X(-0.1f, 0.4f * squash), f.Y(-0.1f, 0.4f * squash), 0.1f * f.h, 0.06f * f.h, shade(look.body, 1.4f));
    if (pose != POSE_DEATH) {
        f.dot(0.05f, 0.32f * squash, 0.04f, rgb(255, 255, 255));
        f.dot(0.17f, 0.32f * squash, 0.04f, rgb(255, 255, 255));
        f.dot(0.06f, 0.32f * squash, 0.018f, kOutline);
        f.dot(0.18f, 0.32f * squash, 0.018f, kOutline);
    }
}

// The proportions are fixed here; the look's bulk affects a golem only through the height and
// shadow worked out in draw.
void golem(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    const float stride = pose == POSE_WALK ? 0.1f * std::sin(t * 2 * kPi) : 0.0f;
    f.line(-0.12f, 0.4f, -0.14f - stride, 0.05f, 0.14f, shade(look.body, 0.7f));
    f.line(0.12f, 0.4f, 0.14f + stride, 0.05f, 0.14f, shade(look.body, 0.8f));
    f.poly({-0.28f, 0.35f, 0.28f, 0.35f, 0.32f, 0.8f, -0.32f, 0.8f}, look.body);
    f.poly({-0.1f, 0.8f, 0.1f, 0.8f, 0.08f, 0.97f, -0.08f, 0.97f}, shade(look.body, 1.15f));
    f.dot(0.03f, 0.9f, 0.025f, look.trim); // glowing eye
    // Half a sine wave, so the right fist starts at rest, is furthest up and forward at t = 0.5
    // and returns.
    const float swing = pose == POSE_ATTACK ? 0.4f * std::sin(t * kPi) : 0.0f;
    f.line(0.3f, 0.75f, 0.38f + swing, 0.4f + swing, 0.12f, shade(look.body, 0.9f));
    f.line(-0.3f, 0.75f, -0.36f, 0.4f, 0.12f, shade(look.body, 0.85f));
    for (int k = 0; k < 3; ++k) // cracks or crystals
        f.line(-0.2f + 0.15f * k, 0.45f + 0.1f * k, -0.12f + 0.15f * k, 0.55f + 0.1f * k, 0.02f, look.trim);
}

void machine(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    f.poly({-0.45f, 0.15f, 0.4f, 0.15f, 0.35f, 0.5f, -0.4f, 0.5f}, look.body);
    f.poly({-0.3f, 0.5f, 0.2f, 0.5f, 0.05f, 0.85f}, shade(look.body, 0.8f)); // roof
    // The ram slides from 0.55 out to 0.70 at mid-cycle and back, like the golem's blow.
    const float ram = pose == POSE_ATTACK ? 0.15f * std::sin(t * kPi) : 0.0f;
    f.line(0.3f, 0.35f, 0.55f + ram, 0.35f, 0.07f, kSteel);
    const float spin = t * 2 * kPi;
    // Each wheel's centre is at 0.13 with a radius of 0.12, so it just clears the ground. The
    // single spoke passes through the hub and makes one full turn per cycle in every pose.
    for (float wx : {-0.3f, 0.25f}) {
        f.dot(wx, 0.13f, 0.12f, kWood);
        f.line(wx - 0.1f * std::cos(spin), 0.13f - 0.1f * std::sin(spin), wx + 0.1f * std::cos(spin), 0.13f + 0.1f * std::sin(spin), 0.02f, kOutline);
    }
}

void ghost(const Frame& f, const FigureLook& look, FigurePose pose, float t)
{
    const float wave = 0.04f * std::sin(t * 2 * kPi);
    Rgba c = look.body;
    // Death is shown by fading, as draw gives ghosts no lean for it. With t from 0 up to 1 the
    // alpha runs from 220 down to 70, which fits the byte; at t = 0.75 it is 107.
    c.a = pose == POSE_DEATH ? static_cast<uint8_t>(220 - 150 * t) : 220;
    f.poly({-0.18f, 0.85f, 0.18f, 0.85f, 0.24f + wave, 0.35f, 0.1f, 0.12f + wave, 0.0f, 0.25f, -0.12f, 0.1f - wave, -0.24f - wave, 0.35f}, c);
    f.dot(0.0f, 0.88f, 0.13f, c);
    f.dot(-0.05f, 0.9f, 0.03f, kOutline);
    f.dot(0.05f, 0.9f, 0.03f, kOutline);
    f.canvas.fillEllipse(f.X(0, 0.8f), f.Y(0, 0.8f), 0.03f * f.h, 0.05f * f.h, kOutline); // the wail
    const float reach = pose == POSE_ATTACK ? 0.25f * std::sin(t * kPi) : 0.0f;
    // Only the right arm reaches out in an attack, up to 0.25 further at mid-cycle.
    f.line(0.15f, 0.7f, 0.3f + reach, 0.6f, 0.04f, c);
    f.line(-0.15f, 0.7f, -0.3f, 0.6f, 0.04f, c);
}

} // namespace

// Paints one animation frame into the cell. The cell must be big enough for the clamps below,
// whose lower bound may not exceed the upper one. nPhase should run from 0 to nPhases - 1.
void FigurePainter::draw(Canvas& canvas, const Box& cell, int nFootX, int nFootY, const FigureLook& look,
                         FigurePose pose, int nPhase, int nPhases)
{
    // Limits the painting to this cell, so that long weapons and wings do not spill into
    // neighbouring frames. The reset at the end has to stay paired with it, or later drawing on
    // the canvas would be cut to this cell.
    canvas.setClip(cell);
    // Feet inside the cell; the figure's height is what lies above them, within the cell.
    const float fx = static_cast<float>(std::clamp(nFootX, cell.x + 2, cell.right() - 3));
    const float fy = static_cast<float>(std::clamp(nFootY, cell.y + 4, cell.bottom() - 1));
    float h = std::min(fy - cell.y - 1.0f, cell.h * 0.95f);
    // Feet near a side edge shrink the figure. In a 64 by 64 cell at the origin with the feet at
    // (32, 60), the height is 59. With the feet at x = 10 the room is 20, and a bulk of 1.6 brings
    // the height down to 20. The floor of 0.6 on the bulk avoids a division by zero or a huge
    // result.
    const float fWidthRoom = 2.0f * std::min(fx - cell.x, cell.right() - fx);
    h = std::max(4.0f, std::min(h, fWidthRoom * 1.6f / std::max(0.6f, look.fBulk)));
    // t stops short of 1, since phase 0 follows the last phase and would otherwise repeat it. A
    // single phase gives t = 0.
    const float t = nPhases > 1 ? static_cast<float>(nPhase) / static_cast<float>(nPhases) : 0.0f;
    float lean = 0.0f;
    // Counting from nPhase + 1 makes the last phase lie fully down: four phases lean by -0.375,
    // -0.75, -1.125 and -1.5, just short of a quarter turn. Slimes and ghosts have their own
    // deaths and stay upright.
    if (pose == POSE_DEATH && look.shape != FigureLook::SLIME && look.shape != FigureLook::GHOST)
        lean = -1.5f * std::min(1.0f, (nPhase + 1.0f) / std::max(1, nPhases));
    else if (pose == POSE_WALK)
        lean = -0.08f;
    Frame f{canvas, fx, fy, h, std::cos(lean), std::sin(lean)};
    // The absolute value gives two hops per cycle, one for each step. Machines roll, so they get
    // none.
    if (pose == POSE_WALK && look.shape != FigureLook::MACHINE)
        f.oy = 0.02f * std::fabs(std::sin(t * 2 * kPi));
    // a ground shadow, so that every cell shows where the feet are
    canvas.fillEllipse(fx, fy - 1, std::max(2.0f, 0.22f * h * look.fBulk), std::max(1.0f, 0.04f * h), rgb(0, 0, 0, 90));
    // The default takes humans, robed figures, beasts and skeletons, which humanoid tells apart
    // itself.
    switch (look.shape) {
    case FigureLook::FLYER: flyer(f, look, pose, t); break;
    case FigureLook::BALLOON: balloon(f, look, t); break;
    case FigureLook::RIDER: rider(f, look, pose, t); break;
    case FigureLook::SLIME: slime(f, look, pose, t); break;
    case FigureLook::GOLEM: golem(f, look, pose, t); break;
    case FigureLook::MACHINE: machine(f, look, pose, t); break;
    case FigureLook::GHOST: ghost(f, look, pose, t); break;
    default: humanoid(f, look, pose, t); break;
    }
    canvas.resetClip();
}

// Types up to 3 are heroes and get a cape. The remaining types are troops, and an unlisted one
// becomes a plain grey swordsman.
FigureLook FigurePainter::unitLook(int nType, bool bMageHero)
{
    FigureLook look;
    const bool bHero = nType <= 3;
    // A mage hero takes the robed look of type 3, whatever its own type. bHero is worked out
    // before this change.
    if (bHero && bMageHero)
        nType = 3;
    switch (nType) {
    // The assignment replaces the whole look, so bulk and skin must be set after it; set earlier,
    // they would fall back to their defaults.
    case 0: look = {FigureLook::HUMAN, FigureLook::SWORD, rgb(180, 30, 30), rgb(240, 200, 60)}; look.fBulk = 1.2f; break;
    case 1: look = {FigureLook::HUMAN, FigureLook::BOW, rgb(40, 130, 60), rgb(240, 200, 60)}; break;
    case 2: look = {FigureLook::HUMAN, FigureLook::LANCE, rgb(60, 60, 160), rgb(240, 200, 60)}; look.fBulk = 1.2f; break;
    case 3: look = {FigureLook::ROBED, FigureLook::STAFF, rgb(120, 50, 170), rgb(240, 200, 60)}; break;
    case 4: look = {FigureLook::HUMAN, FigureLook::SWORD, rgb(150, 60, 40), rgb(160, 160, 170)}; break;      // warrior
    case 5: case 6: look = {FigureLook::HUMAN, FigureLook::AXE, rgb(170, 90, 50), rgb(200, 60, 40)}; look.fBulk = 1.3f; break; // berserkers
    case 7: case 10: look = {FigureLook::HUMAN, FigureLook::SWORD, rgb(170, 175, 190), rgb(60, 80, 170)}; look.fBulk = 1.2f; break; // knight, paladin
    case 8: look = {FigureLook::HUMAN, FigureLook::LANCE, rgb(110, 90, 60), rgb(60, 80, 170)}; look.fBulk = 1.2f; break;
    case 9: look = {FigureLook::HUMAN, FigureLook::LANCE, rgb(190, 140, 60), rgb(150, 40, 40)}; break;     // amazon
    case 11: case 13: look = {FigureLook::HUMAN, FigureLook::BOW, rgb(60, 120, 50), rgb(110, 80, 40)}; break; // archers
    case 12: case 14: look = {FigureLook::HUMAN, FigureLook::BOW, rgb(40, 90, 40), rgb(60, 50, 30)}; break;  // ranger, sniper
    case 15: look = {FigureLook::ROBED, FigureLook::STAFF, rgb(50, 70, 170), rgb(90, 110, 220)}; break;
    case 16: look = {FigureLook::ROBED, FigureLook::STAFF, rgb(90, 40, 140), rgb(220, 220, 240)}; break;
    case 17: look = {FigureLook::ROBED, FigureLook::STAFF, rgb(220, 150, 30), rgb(250, 220, 80)}; break;    // sun
    case 18: look = {FigureLook::ROBED, FigureLook::STAFF, rgb(40, 50, 110), rgb(200, 210, 250)}; break;   // moon
    case 19: look = {FigureLook::HUMAN, FigureLook::BOW, rgb(90, 170, 90), rgb(220, 210, 120)}; look.fBulk = 0.9f; break; // elf
    case 20: look = {FigureLook::HUMAN, FigureLook::AXE, rgb(120, 90, 60), rgb(200, 120, 40)}; look.fBulk = 1.5f; break; // dwarf
    case 21: look = {FigureLook::HUMAN, FigureLook::DAGGER, rgb(90, 70, 50), rgb(60, 50, 40)}; look.fBulk = 1.1f; break; // halfling
    case 22: look = {FigureLook::HUMAN, FigureLook::CLUB, rgb(150, 60, 120), rgb(220, 60, 60)}; look.fBulk = 1.1f; break; // gnome
    // Beasts set their own skin because it colours the head, snout, ear and arm.
    case 23: look = {FigureLook::BEAST, FigureLook::LANCE, rgb(60, 140, 90), rgb(200, 180, 80)}; look.skin = rgb(90, 170, 100); break;
    case 24: look = {FigureLook::BEAST, FigureLook::CLUB, rgb(120, 100, 60), rgb(90, 60, 30)}; look.skin = rgb(160, 170, 110); look.fBulk = 1.6f; break;
    default: look = {FigureLook::HUMAN, FigureLook::SWORD, rgb(128, 128, 128), rgb(80, 80, 80)}; break;
    }
    // Set after the switch for the same reason: each case overwrites the whole look.
    look.bCape = bHero;
    return look;
}

// The tests are upper bounds in rising order and the first match wins, so a new range has to go in
// its sorted place. Type 15 fails the test for 14 and becomes a wyrm rider. Anything above 37 is a
// ghost.
FigureLook FigurePainter::enemyLook(int nType)
{
    FigureLook look;
    if (nType <= 2) { // gnolls
        look = {FigureLook::BEAST, FigureLook::CLUB, rgb(140, 110, 70), rgb(90, 60, 40)};
        look.skin = rgb(190, 150, 90);
        look.fBulk = 1.2f;
    } else if (nType <= 4) { // goblins
        look = {FigureLook::HUMAN, FigureLook::DAGGER, rgb(110, 80, 50), rgb(70, 50, 30)};
        look.skin = rgb(110, 170, 70);
        look.fBulk = 1.1f;
    } else if (nType <= 7) { // thieves
        look = {FigureLook::HUMAN, FigureLook::DAGGER, rgb(60, 60, 70), rgb(30, 30, 40)};
    } else if (nType <= 9) { // royal goblins on wings
        // For a flyer the trim is the colour of the wings.
        look = {FigureLook::FLYER, FigureLook::DAGGER, rgb(150, 40, 120), rgb(200, 190, 230)};
        look.skin = rgb(110, 170, 70);
    } else if (nType <= 14) { // orcs
        look = {FigureLook::BEAST, FigureLook::AXE, rgb(90, 70, 50), rgb(150, 40, 30)};
        look.skin = rgb(80, 140, 60);
        look.fBulk = 1.3f;
    } else if (nType <= 16) { // wyrm riders
        look = {FigureLook::RIDER, FigureLook::LANCE, rgb(150, 60, 40), rgb(80, 60, 50)};
        look.skin = rgb(80, 140, 60);
    } else if (nType <= 22) { // slimeballs
        // The body's alpha of 230 makes the slime slightly see-through.
        look = {FigureLook::SLIME, FigureLook::NONE, rgb(90, 190, 70, 230), rgb(60, 140, 50)};
    } else if (nType <= 24) { // goblin aviators
        look = {FigureLook::BALLOON, FigureLook::NONE, rgb(110, 80, 50), rgb(210, 60, 50)};
        look.skin = rgb(110, 170, 70);
    } else if (nType <= 26) { // ogres
        look = {FigureLook::BEAST, FigureLook::CLUB, rgb(120, 90, 60), rgb(70, 50, 30)};
        look.skin = rgb(170, 150, 110);
        look.fBulk = 1.6f;
    } else if (nType <= 29) { // ogre magi
        look = {FigureLook::ROBED, FigureLook::STAFF, rgb(160, 50, 30), rgb(250, 140, 30)};
        look.skin = rgb(170, 150, 110);
        look.fBulk = 1.5f;
    } else if (nType == 30) {
        look = {FigureLook::MACHINE, FigureLook::NONE, rgb(130, 95, 55), rgb(80, 80, 90)};
    } else if (nType <= 33) { // stone golems
        look = {FigureLook::GOLEM, FigureLook::NONE, rgb(130, 125, 115), rgb(240, 120, 40)};
        look.fBulk = 1.6f;
    } else if (nType <= 35) { // crystal golems
        look = {FigureLook::GOLEM, FigureLook::NONE, rgb(120, 170, 210), rgb(230, 250, 255)};
        look.fBulk = 1.6f;
    } else if (nType <= 37) {
        // humanoid paints bones in its own fixed colour, so recolouring a skeleton means changing
        // it there; the trim shows on the sword's guard.
        look = {FigureLook::SKELETON, FigureLook::SWORD, rgb(235, 230, 215), rgb(120, 110, 100)};
        look.skin = rgb(235, 230, 215);
    } else {
        // ghost sets the alpha itself, so only the colour of the body matters here.
        look = {FigureLook::GHOST, FigureLook::NONE, rgb(200, 220, 235), rgb(150, 170, 200)};
    }
    return look;
}
