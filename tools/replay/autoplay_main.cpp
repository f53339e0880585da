// quilzold-autoplay OUT.txt [SEED] [FRAMES]: a computer player that runs the
// game on the fake backend and writes the keys it held as an input script. It
// skips the logo, starts a game, plays it to the end, enters the result and
// leaves the ranking. With FRAMES it then starts the next game, and the next,
// until that many frames have been played (for soak runs of the real game);
// without, it quits from the title after the first game. One line per game on
// stderr: the stage reached, the score and the frames it ran; with FRAMES also
// one line per stage started, with its frame.
//
// It reads the game's state (it is a test tool, not a player): it steps aside
// from bullets by following their straight paths against its own movement, and
// throws where the predicted paths of the enemies put the most of them (the
// lowest first) into the shot's reach. SEED varies its aim, so games differ.
// It never draws from the game's random generator.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "input_script.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/stage_scene.h"
#include "play/title_scene.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace {

enum Key { kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kZ = 16 };

// Taps alternate pressed and released frames so every press is a new one.
uint8_t Tap(uint32_t frame, uint8_t key)
{
    return frame % 2 == 0 ? key : 0;
}

// The player's own random numbers (xorshift), apart from the game's.
struct OwnRandom {
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

constexpr float kPlayerY = 368;
constexpr float kMinX = -32, kMaxX = 434;
// The shot leaves the hand this many frames after the press.
constexpr int kWindup = 16;
constexpr int kDodgeHorizon = 56;

// One frame of the player's movement (left wins over right).
void MoveStep(float* x, float* vx, uint8_t keys)
{
    if (keys & kLeft) {
        if (*vx > 0)
            *vx = 0;
        *vx -= 0.5f;
    } else if (keys & kRight) {
        if (*vx < 0)
            *vx = 0;
        *vx += 0.5f;
    } else {
        *vx *= 0.5f;
    }
    *vx = std::fmax(-4.0f, std::fmin(4.0f, *vx));
    *x += *vx;
    if (std::fabs(*vx) < 0.01f)
        *vx = 0;
    *x = std::fmax(kMinX, std::fmin(kMaxX, *x));
}

// Frame t (from now) of a straight path that bounces between lo and hi.
float Bounce(float x, float vx, int t, float lo, float hi)
{
    float p = x + vx * static_cast<float>(t);
    const float span = hi - lo;
    if (span <= 0)
        return lo;
    float q = std::fmod(p - lo, 2 * span);
    if (q < 0)
        q += 2 * span;
    return lo + (q <= span ? q : 2 * span - q);
}

struct EnemyGuess {
    float x, y;
};

// The enemies in play and the bullets in flight of this frame, gathered once
// so the predictions below do not walk all 128 slots of each again and again.
const Enemy* liveEnemies[kEnemySlots];
int liveEnemyCount;
const Bullet* liveBullets[kBulletSlots];
int liveBulletCount;

void GatherLive()
{
    liveEnemyCount = liveBulletCount = 0;
    for (const Enemy& e : enemies)
        if (e.alive && !e.dying)
            liveEnemies[liveEnemyCount++] = &e;
    for (const Bullet& b : bullets)
        if (b.active)
            liveBullets[liveBulletCount++] = &b;
}

EnemyGuess PredictEnemy(const Enemy& e, int t)
{
    if (e.descending) {
        const int left = std::max(0, 40 - e.counter);
        return {e.x, e.y + e.vy * static_cast<float>(std::min(t, left))};
    }
    return {Bounce(e.x, e.vx, t, -32, 482), e.y};
}

// The first frame (1-based) within the horizon at which a bullet on its
// straight path meets the hit area of a player moved by the plan, or 0.
// The plan holds `first` for `firstFrames` frames, then `then`.
int FirstHit(uint8_t first, int firstFrames, uint8_t then, float margin)
{
    float x = player.x, vx = player.vx;
    const int safeUntil = player.invincible ? player.invincibleTimer : 0;
    for (int t = 1; t <= kDodgeHorizon; ++t) {
        MoveStep(&x, &vx, t <= firstFrames ? first : then);
        if (t <= safeUntil)
            continue;
        for (int i = 0; i < liveBulletCount; ++i) {
            const Bullet& b = *liveBullets[i];
            const float bx = b.x + b.vx * static_cast<float>(t);
            const float by = b.y + b.vy * static_cast<float>(t);
            if (bx > x + 18 - margin && bx < x + 45 + margin && by > kPlayerY + 22 - margin &&
                by < kPlayerY + 42 + margin)
                return t;
        }
    }
    return 0;
}

// What a shot from x, leaving after `delay` frames, would hit first: the
// number of enemies in its reach then and the lowest of their heights.
struct ShotGuess {
    int kills = 0;
    float lowest = 0;
    bool ship = false;
};

ShotGuess PredictShot(float shotX, int delay)
{
    ShotGuess g;
    for (int k = 1; k <= 92; ++k) {
        const float sy = kPlayerY - 4.0f * static_cast<float>(k);
        const int t = delay + k;
        if (bonusShip.active && !bonusShip.dying) {
            const float shx = bonusShip.x + bonusShip.vx * static_cast<float>(t);
            if (shotX - shx > 0 && shotX - shx < 64 && sy - bonusShip.y > 0 && sy - bonusShip.y < 64)
                g.ship = true;
        }
        for (int i = 0; i < liveEnemyCount; ++i) {
            const EnemyGuess p = PredictEnemy(*liveEnemies[i], t);
            if (std::fabs(p.x - shotX) < 48 && std::fabs(p.y - sy) < 32) {
                g.kills += 1;
                g.lowest = std::fmax(g.lowest, p.y);
            }
        }
        if (g.kills > 0 || g.ship)
            return g;
        // A bullet in the way takes the shot.
        for (int i = 0; i < liveBulletCount; ++i) {
            const Bullet& b = *liveBullets[i];
            const float bx = b.x + b.vx * static_cast<float>(t), by = b.y + b.vy * static_cast<float>(t);
            if (std::fabs(bx - shotX) < 32 && std::fabs(by - sy) < 32)
                return g;
        }
        if (sy < 32)
            return g;
    }
    return g;
}

// Frames to walk from the player's place to x and stand (a rough bound).
int WalkFrames(float x)
{
    return static_cast<int>(std::fabs(x - player.x) / 4.0f) + 6;
}

float ShotValue(const ShotGuess& g)
{
    // The lower an enemy, the sooner it lands: those count most.
    float v = static_cast<float>(g.kills * g.kills) * 10.0f;
    if (g.kills > 0)
        v += std::fmax(0.0f, g.lowest - 150.0f) * 0.5f;
    if (g.ship)
        v += 60;
    return v;
}

struct Planner {
    OwnRandom rng;
    float target = 201;
    int replanIn = 0;

    uint8_t StageKeys(uint32_t frame)
    {
        if (missPause || !player.alive || player.dying)
            return 0;
        GatherLive();
        uint8_t want = 0;
        bool fire = false;
        const bool canThrow = CountActiveShots() == 0 && !player.shooting;
        if (canThrow) {
            // Throwing from here, standing still: the hand drifts a little.
            const float drift = player.vx;
            const ShotGuess here = PredictShot(player.x + drift + 48, kWindup);
            if (--replanIn <= 0) {
                float best = -1e9f;
                for (float x = kMinX; x <= kMaxX; x += 6) {
                    const int walk = WalkFrames(x);
                    const ShotGuess g = PredictShot(x + 48, walk + kWindup);
                    const float v = ShotValue(g) - static_cast<float>(walk) * 0.6f;
                    if (v > best) {
                        best = v;
                        target = x;
                    }
                }
                // The seed's own jitter keeps games apart.
                target += static_cast<float>(static_cast<int>(rng.Next() % 7) - 3);
                replanIn = 6;
            }
            const ShotGuess there = PredictShot(target + 48, WalkFrames(target) + kWindup);
            if (here.kills > 0 && (ShotValue(here) >= ShotValue(there) * 0.8f || std::fabs(target - player.x) < 8))
                fire = true;
            else if (here.ship && here.kills == 0 && there.kills == 0)
                fire = true;
        }
        if (!fire) {
            if (player.x < target - 3)
                want = kRight;
            else if (player.x > target + 3)
                want = kLeft;
        }
        // Step aside from bullets: the wanted move if its path is clear, else
        // the plan that is clear (or hit last).
        const uint8_t plans[][3] = {
            {want, static_cast<uint8_t>(kDodgeHorizon), 0}, {0, 0, 0}, {kLeft, kDodgeHorizon, 0},
            {kRight, kDodgeHorizon, 0}, {kLeft, 12, 0}, {kRight, 12, 0}, {kLeft, 24, 0}, {kRight, 24, 0},
        };
        uint8_t keys = want;
        int latest = -1;
        for (const auto& p : plans) {
            const int hit = FirstHit(p[0], p[1], p[2], 4);
            if (hit == 0) {
                keys = p[0];
                latest = 1000;
                break;
            }
            if (hit > latest) {
                latest = hit;
                keys = p[0];
            }
        }
        if (keys != want)
            replanIn = 0;
        if (fire)
            keys |= Tap(frame, kZ);
        return keys;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: quilzold-autoplay OUT.txt [SEED] [FRAMES]\n");
        return 2;
    }
    const uint32_t seed = argc >= 3 ? static_cast<uint32_t>(strtoul(argv[2], nullptr, 10)) : 0;
    const uint32_t soakFrames = argc == 4 ? static_cast<uint32_t>(strtoul(argv[3], nullptr, 10)) : 0;
    InputRecorder recorder;
    if (!recorder.Open(argv[1])) {
        fprintf(stderr, "quilzold-autoplay: cannot write %s\n", argv[1]);
        return 2;
    }
    fake::Reset();
    fake::ResetInputAudio();
    fake::config().recordDraws = false;
    Planner planner{OwnRandom{seed * 2654435761u + 12345u}};
    uint32_t frame = 1;
    bool choseQuit = false;
    int games = 0;
    int topLevel = 0;
    uint32_t gameStart = 0;
    int lastScene = 0;
    fake::config().onPresent = [&] {
        // The keys of the frame just drawn are what the game read.
        recorder.Frame(frame, ScriptKeysOfKeyboard(fake::Input().keys));
        ++frame;
        if (currentScene == SceneStage && lastScene != SceneStage && lastScene != SceneStageClear &&
            lastScene != SceneEnding) {
            gameStart = frame;
            topLevel = 0;
        }
        if (currentScene == SceneStage)
            topLevel = std::max(topLevel, gameState.level);
        // Soak runs map the real game's frame count to what is being played.
        if (soakFrames > 0 && currentScene == SceneStage && lastScene != SceneStage)
            fprintf(stderr, "quilzold-autoplay: frame %u: game %d stage %d\n", frame, games + 1, gameState.level);
        if (currentScene == SceneGameOver && lastScene != SceneGameOver) {
            games += 1;
            fprintf(stderr, "quilzold-autoplay: game %d: stage %d, score %u, frames %u-%u\n", games, topLevel,
                    gameState.score, gameStart, frame);
        }
        lastScene = currentScene;
        uint8_t keys = 0;
        switch (currentScene) {
        case SceneLogo:
            keys = frame > 10 ? Tap(frame, kZ) : 0;
            break;
        case SceneTitle:
            // Start a game; when the games are over, quit.
            if (!choseQuit && menuCursor == 0 && (soakFrames > 0 ? frame < soakFrames : games == 0))
                keys = Tap(frame, kZ);
            else if (menuCursor < 3) {
                choseQuit = true;
                keys = Tap(frame, kDown);
            } else {
                keys = Tap(frame, kZ);
            }
            break;
        case SceneStage:
            keys = planner.StageKeys(frame);
            break;
        case SceneGameOver:
        case SceneRanking:
        case SceneEnding:
            keys = frame % 60 == 0 ? kZ : 0;
            break;
        default:
            break;
        }
        KeyboardOfScriptKeys(keys, fake::Input().keys);
        fake::Calls().clear();
        // A soak's script ends where its run does, in the middle of a game.
        if (frame > (soakFrames > 0 ? soakFrames : 400000))
            quitRequested = 1;
    };
    char commandLine[] = "";
    const int result = WinMain(nullptr, nullptr, commandLine, 1);
    recorder.Close();
    fprintf(stderr, "quilzold-autoplay: %u frames, %d games\n", frame - 1, games);
    return result;
}
