#include "field/PolygoneObstecal.h"

#include <algorithm>
#include <string>

#include "field/Spawner.h"
#include "flow/GameDataSettings.h"
#include "platform/config/ConfigFile.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "snake/Snake.h"

const eng::Schema<PolygoneObstecalSettings>& PolygoneObstecalSettingsSchema() {
    using S = PolygoneObstecalSettings;
    static const auto schema = [] {
        eng::Schema<S> s("PolygoneObstecal");
        s.ColorList("colorCodes", &S::colorCodes, 1, 256)
            .Int("numberGapForColor", &S::numberGapForColor, 1, 100000) // divides the number
            .Float("width", &S::width, 0.1f, 20.0f)
            .Float("height", &S::height, 0.1f, 20.0f)
            .Float("textSize", &S::textSize, 0.05f, 10.0f);
        return s;
    }();
    return schema;
}

int LargestBlockNumber(const GameDataSettings& data) {
    // The ceiling is raised at the screen change that brings the counter to ChangeAfterScreen;
    // the counter starts at 1, so 0 or less never raises it.
    const int raised =
        data.maxNumberOnBlock + (data.ChangeAfterScreen >= 1 ? data.changeInMaxNumberOnBlock : 0);
    return std::max(raised - 1, 3);
}

bool CheckColorCodesCoverBlocks(const eng::ConfigFile& file, const PolygoneObstecalSettings& block,
                                const GameDataSettings& data, std::vector<std::string>& errors) {
    const int largest = LargestBlockNumber(data);
    const int needed = largest / std::max(block.numberGapForColor, 1) + 1;
    if (int(block.colorCodes.size()) >= needed) return true;
    const auto value = file.Find("PolygoneObstecal.colorCodes");
    const auto table = file.Find("PolygoneObstecal");
    const int line = value ? value->line : (table ? table->line : 0);
    errors.push_back(file.Path() + (line > 0 ? ":" + std::to_string(line) : std::string()) +
                     ": key 'PolygoneObstecal.colorCodes': expected at least " + std::to_string(needed) +
                     " colours (one per band of numberGapForColor = " +
                     std::to_string(block.numberGapForColor) + " up to the largest block number " +
                     std::to_string(largest) + "), got " + std::to_string(block.colorCodes.size()));
    return false;
}

void PolygoneObstecal::Start() {
    MeasureSize();
    _spriteRenderer = gameObject->GetComponent<eng::SpriteRenderer>();
    if (eng::TextMesh* text = textOnObj.Get()) {
        if (_spriteRenderer) text->sortingOrder = _spriteRenderer->sortingOrder + 1;
        text->gameObject->SetPosition(gameObject->Position());
    }
    if (!numberSetManually && Spawner::instance)
        number = eng::Random::Range(Spawner::instance->minNumberOnBlock, Spawner::instance->maxNumberOnBlock);
    // The generator's snake-relative draws give 0 for a snake of one node. The head's contact rule
    // reads 0 as a ball, so such a block would be neither paid nor passed and the run would stand
    // still for ever: every block costs at least one node.
    if (number < 1) number = 1;
    SetNumberOnBlock(number);
    if (isNumberBlinking) StartRoutine(BlinkObstecal());
    StartOutOfBoundryCheck();
}

eng::Color PolygoneObstecal::ColorFor(int no) const {
    if (colorCodes.empty()) return eng::White();
    const int gap = numberGapForColor > 0 ? numberGapForColor : 1;
    int index = no / gap;
    // The scene's settings are checked to cover every number the generator makes; a number past the
    // table still gets a colour (the last band, or the first for a negative number).
    if (index < 0) index = 0;
    if (index >= int(colorCodes.size())) index = int(colorCodes.size()) - 1;
    return colorCodes[size_t(index)];
}

void PolygoneObstecal::SetNumberOnBlock(int no) {
    if (eng::TextMesh* text = textOnObj.Get()) text->text = std::to_string(no);
    if (_spriteRenderer) _spriteRenderer->color = ColorFor(no);
}

void PolygoneObstecal::DecreaseTextOnObj() {
    if (number - 1 >= 1) {
        --number;
        SetNumberOnBlock(number);
    }
    _pop.Stop();
    _pop = StartRoutine(Pop());
}

eng::Routine PolygoneObstecal::Pop() {
    constexpr float kSeconds = 0.12f;
    auto show = [this](float k) { // k: 1 at the pop's start, 0 at rest
        if (eng::TextMesh* text = textOnObj.Get()) {
            const float s = 1 + 0.45f * k * k;
            text->gameObject->SetLocalScale({s, s, 1});
        }
        if (eng::SpriteRenderer* flash = popFlash.Get()) {
            flash->enabled = k > 0;
            flash->color = {1, 1, 1, 0.5f * k};
        }
    };
    for (float t = 0; t < kSeconds; t += eng::Time::DeltaTime()) {
        show(1 - t / kSeconds);
        co_await eng::NextFrame();
    }
    show(0);
}

void PolygoneObstecal::DestroyObj() {
    if (eng::TextMesh* text = textOnObj.Get()) eng::Destroy(text->gameObject);
    eng::Destroy(gameObject);
}

void PolygoneObstecal::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    DestroyObj();
}

void PolygoneObstecal::SetOpacity(eng::Color base, float alpha) {
    if (_spriteRenderer) _spriteRenderer->color = {base.r, base.g, base.b, alpha};
    if (eng::TextMesh* text = textOnObj.Get()) text->color = {1, 1, 1, alpha};
}

eng::Routine PolygoneObstecal::BlinkObstecal() {
    numberOfBlinks = kNumberOfBlinks;
    currentNumberOfBlink = 0;
    float dimWait = kDimWait;
    const float brightWait = kBrightWait;
    const eng::Color base = _spriteRenderer ? _spriteRenderer->color : eng::White();
    float opacity = 0;
    SetOpacity(base, 0);

    while (currentNumberOfBlink != numberOfBlinks) {
        const Snake* head = Snake::instance;
        // No head means no snake close by: the block keeps waiting, frozen as it is.
        const bool inRange =
            head && head->gameObject &&
            gameObject->Position().y < head->gameObject->Position().y + 0.5f * _sizeOfObj.y + kBlinkRange;
        if (!inRange) {
            co_await eng::NextFrame();
            continue;
        }
        if (!isNumberBlinking) break;
        SetOpacity(base, opacity);
        const int k = currentNumberOfBlink;
        ++currentNumberOfBlink;
        opacity = k % 2 == 0 ? 0.05f : 1.0f;
        if (numberOfBlinks - currentNumberOfBlink <= 3) dimWait = brightWait;
        co_await eng::WaitSeconds(k % 2 == 0 ? brightWait : dimWait);
        co_await eng::NextFrame(); // one more frame after the wait
    }
    // The band colour of the number now: the snake may have counted the block down meanwhile.
    SetOpacity(ColorFor(number), 1);
    isNumberBlinking = false;
}
