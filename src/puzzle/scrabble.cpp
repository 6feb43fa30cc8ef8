/*
 * Plays the word puzzle, from a case's content to the win panel. ScrabbleSetter has the shared
 * panel make an inactive copy of the template, writes its content into the copy's current word,
 * then switches panel and copy on before StartGame deals the letters. That order matters, because
 * dealing tells shown slots from hidden ones by activeInHierarchy. WordView pairs hidden slots
 * with pieces of the same letter; a tapped piece switches its slot on and has WordView compare the
 * shown slots with the word. The panel keeps the reference to the current copy and destroys that
 * copy when it is switched off.
 */
#include "puzzle/scrabble.h"

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <utility>

#include "flow/go_manager.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"
#include "loader/case_kind.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/process_values.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "puzzle/letter_layout.h"
#include "puzzle/register.h"

namespace cp {

namespace {

// Accepts null, so callers can pass template objects that may not be configured, such as WinPanel
// or WrongObject.
void SetActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

GameObject* ObjectOf(const Ref<Text>& text) {
  return text ? text->gameObject() : nullptr;
}

// The component of the slot or piece that a UI text sits on (on the text's
// own object or above it).
template <class T>
T* ViewOf(const Ref<Text>& text) {
  GameObject* o = ObjectOf(text);
  // Inactive objects are searched too: step 1 of SetPuzzleLetters has already switched the hidden
  // slots off when step 4 looks up their views.
  return o ? o->GetComponentInParent<T>(IncludeInactive::Yes) : nullptr;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// --- ScrabbleSetter

void ScrabbleSetter::OnCreate() {
  if (GOManager* locator = GOManager::Instance()) uiActivator = locator->GetUiActivator();
}

void ScrabbleSetter::SetContent() {
  // Looks the registry up once more in case it was not found when OnCreate ran.
  if (!uiActivator) OnCreate();
  ScrabblePanel* panel = uiActivator ? uiActivator->scrabblePanel.get() : nullptr;
  if (!panel) {
    Log::Error("ScrabbleSetter at " + gameObject()->Path() + ": the registry has no scrabblePanel");
    return;
  }
  panel->InstantiateScrabble();
  if (WordView* copy = panel->instantiatedScrabble.get()) {
    if (WordModel* model = copy->CurrentWord()) {
      model->Word = Word;
      model->AditionalLetters = AditionalLetters;
      // An empty list keeps the indices authored in the template. Otherwise the whole list is
      // replaced, its length included, so no template index survives.
      if (!VisibleLetterIndices.empty()) {
        model->VisibleLetterIndices.resize(VisibleLetterIndices.size());
        for (size_t i = 0; i < VisibleLetterIndices.size(); ++i)
          model->VisibleLetterIndices[i] = VisibleLetterIndices[i];
      }
      model->UpperText = UpperText;
      model->LowerText = LowerText;
    }
    // A case without a picture keeps the template's background.
    if (!background.empty() && copy->background) copy->background->picture = background;
    copy->autoArrangeLetters = autoArrangeLetters;
    copy->rightToLeft = rightToLeft;
  }
  // A slot is active in the hierarchy only when the objects above it are on as well. If the game
  // started before these two calls, SetPuzzleLetters would leave WasSet false on the visible slots
  // and pair pieces with them.
  panel->gameObject()->SetActive(true);
  panel->ActivateInstantiatedScrabble(true);
  panel->StartScrabble();
}

void ScrabbleSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("Word", &ScrabbleSetter::Word);
  t.Field("AditionalLetters", &ScrabbleSetter::AditionalLetters);
  t.Field("VisibleLetterIndices", &ScrabbleSetter::VisibleLetterIndices);
  t.Field("UpperText", &ScrabbleSetter::UpperText);
  t.Field("LowerText", &ScrabbleSetter::LowerText);
  t.Field("background", &ScrabbleSetter::background);
  t.Field("autoArrangeLetters", &ScrabbleSetter::autoArrangeLetters);
  t.Field("rightToLeft", &ScrabbleSetter::rightToLeft);
}

// --- ScrabblePanel

void ScrabblePanel::InstantiateScrabble() {
  parent = Ref<GameObject>(gameObject());
  // A copy left from an earlier showing (the case shown again without the
  // panel being switched off in between) goes first: one puzzle at a time.
  if (WordView* old = instantiatedScrabble.get()) old->DestroyScrabble();
  // Cleared before the early returns below, so that a missing template leaves no reference to the
  // copy just destroyed.
  instantiatedScrabble.reset();
  if (!scrabbleTemplate) return;
  GameObject* copy = gameObject()->scene()->Instantiate(scrabbleTemplate, parent.get());
  if (!copy) return;
  // The copy stays off until the case's content is in place; ActivateInstantiatedScrabble switches
  // it on.
  copy->SetActive(false);
  instantiatedScrabble = Ref<WordView>(copy->GetComponent<WordView>());
  if (!instantiatedScrabble) {
    Log::Error("InstantiateScrabble: the puzzle template has no WordView at its root");
    // The panel reaches its copy only through the WordView, so it could neither start nor remove
    // this one later.
    gameObject()->scene()->Destroy(copy);
  }
}

void ScrabblePanel::ActivateInstantiatedScrabble(bool activate) {
  if (instantiatedScrabble) instantiatedScrabble->gameObject()->SetActive(activate);
}

void ScrabblePanel::StartScrabble() {
  // Both are required, so after DeleteReferences an existing copy is not started either.
  if (!scrabbleTemplate || !instantiatedScrabble) {
    Log::Info("scrabble manager is null");
    return;
  }
  instantiatedScrabble->StartGame();
}

void ScrabblePanel::SetReferences() {
  parent = Ref<GameObject>(gameObject());
}

void ScrabblePanel::DeleteReferences() {
  scrabbleTemplate = Template{};
}

void ScrabblePanel::OnDisable() {
  // The next showing makes a new copy, so no slot or piece state carries over from this one.
  if (WordView* copy = instantiatedScrabble.get()) copy->DestroyScrabble();
  instantiatedScrabble.reset();
}

// Only the template is described as a field; instantiatedScrabble and parent are set while
// running.
void ScrabblePanel::Describe(TypeBuilder& t) {
  t.Field("scrabbleTemplate", &ScrabblePanel::scrabbleTemplate);
  t.Method("InstantiateScrabble", &ScrabblePanel::InstantiateScrabble);
  t.Method("ActivateInstantiatedScrabble", &ScrabblePanel::ActivateInstantiatedScrabble);
  t.Method("StartScrabble", &ScrabblePanel::StartScrabble);
  t.Method("SetReferences", &ScrabblePanel::SetReferences);
  t.Method("DeleteReferences", &ScrabblePanel::DeleteReferences);
}

// --- WordView

WordModel* WordView::CurrentWord() {
  // wordsIndex is shared by all WordViews while Words belongs to this one, hence the range check
  // on each call. The result points into Words and holds only until that vector changes size.
  if (wordsIndex < 0 || wordsIndex >= static_cast<int>(Words.size())) return nullptr;
  return &Words[static_cast<size_t>(wordsIndex)];
}

void WordView::StartGame() {
  WordModel* model = CurrentWord();
  if (!model) {
    Log::Error("StartGame: the puzzle has no word " + std::to_string(wordsIndex));
    return;
  }
  // Counted first because the limit check below reads WordLength. An empty Word leaves the
  // authored value.
  model->SetWordLength();
  if (rightToLeft) MirrorSlots(std::min<size_t>(SplitLetters(model->Word).size(), kMaxLetters));
  if (model->WordLength <= kMaxLetters) {
    SetPuzzleLetters();
    SetScrabbleText();
  } else {
    Log::Error("Maximum length of the word is 12 letters. You word has " +
               std::to_string(model->WordLength) + " letters.");
  }
  if (letterArrangement) {
    letterArrangement->CreateArray();
    letterArrangement->CreateMatrix();
    if (autoArrangeLetters) letterArrangement->StartArrangement();
  }
  SetActive(WinPanel.get(), false);
  // This shows the image and first child but does not switch the piece object itself on, so pieces
  // that got no letter stay hidden.
  for (auto& piece : UILetterPieces)
    if (auto* view = ViewOf<LetterPieceView>(piece)) view->EnableLetterPieces();
}

// Only positions move; the lists keep reading order, so index 0 is still the first letter for
// dealing and for CheckWord. With n = 5, slot 0 trades places with 4 and 1 with 3, while 2 stays.
// A second run with the same n swaps everything back, so a copy must be mirrored once only.
void WordView::MirrorSlots(size_t n) {
  auto mirror = [n](std::vector<Ref<Text>>& texts) {
    const size_t count = std::min(n, texts.size());
    for (size_t i = 0; i < count / 2; ++i) {
      GameObject* a = ObjectOf(texts[i]);
      GameObject* b = ObjectOf(texts[count - 1 - i]);
      if (a && b) std::swap(a->rect.anchoredPosition.x, b->rect.anchoredPosition.x);
    }
  };
  mirror(UIPuzzleLetters);
  mirror(UiEmptyLetters);
}

void WordView::SetPuzzleLetters() {
  WordModel* model = CurrentWord();
  if (!model) return;
  const std::vector<std::string> word = SplitLetters(model->Word);
  const std::vector<int>& visible = model->VisibleLetterIndices;
  const int n = static_cast<int>(word.size());

  // 1. The slots: the word's letters, the visible ones shown.
  for (size_t i = 0; i < UIPuzzleLetters.size(); ++i) {
    Text* slot = UIPuzzleLetters[i].get();
    if (!slot) continue;
    GameObject* object = slot->gameObject();
    if (static_cast<int>(i) < n) {
      // Hidden slots get their letter too: step 4 matches on it, and a tap then only has to switch
      // the object on.
      slot->text = word[i];
      object->SetActive(Contains(visible, static_cast<int>(i)));
      if (object->activeInHierarchy())
        if (auto* view = ViewOf<PuzzleLetterView>(UIPuzzleLetters[i])) view->WasSet = true;
    } else {
      object->SetActive(false);
      // Template text left here could match a piece in step 4.
      slot->text.clear();
    }
  }

  // 2. The pieces' letters: the hidden letters and the decoys, in random order.
  std::vector<std::string> letters = word;
  for (int k : visible) {
    if (k < 0 || k >= n) {
      Log::Warning("SetPuzzleLetters: visible letter " + std::to_string(k) +
                   " is outside the word \"" + model->Word + "\"");
      continue;
    }
    // Removes by value, since earlier removals shift the positions and equal letters are
    // interchangeable. For "BANANA" with index 1 visible, the first A goes and B, N, A, N, A
    // remain. An index must be listed once only: a repeat would take out a second A.
    auto it = std::find(letters.begin(), letters.end(), word[static_cast<size_t>(k)]);
    if (it != letters.end()) letters.erase(it);
  }
  for (std::string& decoy : SplitLetters(model->AditionalLetters)) letters.push_back(decoy);
  {
    // One generator for this call, seeded from the process's random source so
    // that a seeded run deals the same pieces.
    std::mt19937 generator(static_cast<uint32_t>(Random::Range(0, INT_MAX)));
    // Shuffles by giving each letter a random key and sorting on the keys; equal keys keep their
    // order. The standard fixes the number sequence of mt19937 for a given seed, whereas the
    // result of std::shuffle may differ between libraries.
    std::vector<std::pair<uint32_t, std::string>> keyed;
    for (std::string& l : letters) keyed.emplace_back(generator(), std::move(l));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    letters.clear();
    for (auto& [key, l] : keyed) letters.push_back(std::move(l));
  }

  // 3. The pieces take the letters; the pieces left over go.
  for (size_t b = 0; b < UILetterPieces.size(); ++b) {
    auto* view = ViewOf<LetterPieceView>(UILetterPieces[b]);
    if (b < letters.size()) {
      if (view) view->SetLetter(letters[b]);
    } else {
      if (view) {
        view->gameObject()->SetActive(false);
        // The empty letter also keeps this piece out of the pairing in step 4.
        view->SetLetter("");
      }
    }
  }

  // 4. Each hidden slot takes the first free piece, in piece order, with its letter.
  for (size_t i = 0; i < UIPuzzleLetters.size(); ++i) {
    Text* slotText = UIPuzzleLetters[i].get();
    auto* slot = ViewOf<PuzzleLetterView>(UIPuzzleLetters[i]);
    if (!slotText || !slot) continue;
    // The loop runs on after a match, but the slot's WasSet prevents a second piece and the
    // piece's WasSet a second slot. In "ANNA" with all letters hidden, slot 0 takes the first A
    // piece and slot 3 the next one. A decoy equal to a missing letter may be the piece that is
    // paired.
    for (size_t j = 0; j < UILetterPieces.size(); ++j) {
      Text* pieceText = UILetterPieces[j].get();
      auto* piece = ViewOf<LetterPieceView>(UILetterPieces[j]);
      if (!pieceText || !piece) continue;
      // Slots beyond the word and pieces beyond the letters hold no letter: they
      // are left out rather than paired with each other.
      if (slotText->text.empty()) continue;
      if (slotText->text == pieceText->text && !slot->WasSet && !piece->WasSet) {
        Log::Warning(slotText->text + ": " + slotText->gameObject()->name + " <->" +
                     piece->gameObject()->name);
        piece->SetAssociatedLetterObject(slotText->gameObject());
        slot->WasSet = true;
        piece->WasSet = true;
      }
    }
  }

  // 5. Only the first WordLength slots, pieces and boxes are in play.
  SetWordLength();
  // Comes after the pairing, which goes through the full lists. StartGame then enables only the
  // pieces still listed: a 5-letter word with 2 letters shown and 2 decoys deals 3 + 2 = 5 pieces,
  // which just fits.
  SetArrayLength(model->WordLength, UIPuzzleLetters);
  SetArrayLength(model->WordLength, UILetterPieces);
  SetArrayLength(model->WordLength, UiEmptyLetters);

  // 6. The empty boxes show.
  for (auto& box : UiEmptyLetters) SetActive(ObjectOf(box), true);
}

void WordView::SetScrabbleText() {
  WordModel* model = CurrentWord();
  if (!model) return;
  if (UpperText) UpperText->text = model->UpperText;
  if (LowerText) LowerText->text = model->LowerText;
}

void WordView::CheckWord() {
  WordModel* model = CurrentWord();
  if (!model) return;
  const size_t n = SplitLetters(model->Word).size();
  std::string shown;
  // Hidden slots add nothing, so an unsolved word comes out shorter: "CAT" with its A hidden gives
  // "CT". The bound n matters for a one-letter word, where SetArrayLength cuts nothing.
  for (size_t i = 0; i < UIPuzzleLetters.size() && i < n; ++i) {
    Text* slot = UIPuzzleLetters[i].get();
    if (slot && slot->gameObject()->activeInHierarchy()) shown += slot->text;
  }
  if (shown == model->Word) {
    Log::Info("PUZZLE COMPLETE");
    SetActive(WinPanel.get(), true);
  }
}

void WordView::SetWordLength() {
  for (WordModel& model : Words) model.SetWordLength();
}

void WordView::OnClickCloseButton() {
  // Closing goes through the manager object found by its tag; without it the copy stays and only
  // an error is logged.
  GameObject* manager = gameObject()->scene()->FindWithTag("GameManager");
  auto* instantiator = manager ? manager->GetComponent<ScrabbleInstantiator>() : nullptr;
  if (!instantiator) {
    Log::Error("OnClickCloseButton: no puzzle-template manager on the GameManager object");
    return;
  }
  instantiator->DestroyScrabble();
}

void WordView::DestroyScrabble() {
  gameObject()->scene()->Destroy(gameObject());
}

void WordView::Describe(TypeBuilder& t) {
  t.Field("QuestionMainPanel", &WordView::QuestionMainPanel);
  t.Field("background", &WordView::background);
  t.Field("UpperText", &WordView::UpperText);
  t.Field("LowerText", &WordView::LowerText);
  t.Field("WinPanel", &WordView::WinPanel);
  t.Field("letterArrangement", &WordView::letterArrangement);
  t.Field("autoArrangeLetters", &WordView::autoArrangeLetters);
  t.Field("rightToLeft", &WordView::rightToLeft);
  t.Field("Words", &WordView::Words);
  t.Field("UIPuzzleLetters", &WordView::UIPuzzleLetters);
  t.Field("UILetterPieces", &WordView::UILetterPieces);
  t.Field("UiEmptyLetters", &WordView::UiEmptyLetters);
  t.Method("StartGame", &WordView::StartGame);
  t.Method("CheckWord", &WordView::CheckWord);
  t.Method("OnClickCloseButton", &WordView::OnClickCloseButton);
  t.Method("DestroyScrabble", &WordView::DestroyScrabble);
}

// --- PuzzleLetterView, LetterPieceView

void PuzzleLetterView::Describe(TypeBuilder& t) {
  t.Field("WasSet", &PuzzleLetterView::WasSet);
}

void LetterPieceView::SetLetter(std::string l) {
  LetterContent = std::move(l);
  if (LetterText) LetterText->text = LetterContent;
}

void LetterPieceView::SetAssociatedLetterObject(GameObject* g) {
  if (!AssociatedLetterObject) AssociatedLetterObject = Ref<GameObject>(g);
}

void LetterPieceView::ShowPiece(bool shown) {
  // The image shows opaque or not at all (the template authors hidden pieces
  // clear); its tint is kept.
  if (auto* image = GetComponent<Image>()) image->color.a = shown ? 1.0f : 0.0f;
  // A used piece cannot be tapped again until EnableLetterPieces runs.
  if (auto* button = GetComponent<Button>()) button->interactable = shown;
  // The letter is expected as the piece's first child, so the template must keep that order.
  SetActive(gameObject()->FirstChild(), shown);
}

void LetterPieceView::ActivateAssociatedLetterObject() {
  ShowPiece(false);
  // This has to precede CheckWord, which reads only active slots. A piece that was paired with no
  // slot shows its wrong mark instead.
  if (AssociatedLetterObject)
    AssociatedLetterObject->SetActive(true);
  else
    SetActive(WrongObject.get(), true);
  if (Word) Word->CheckWord();
}

void LetterPieceView::EnableLetterPieces() {
  ShowPiece(true);
}

void LetterPieceView::RemoveAssociatedLetterObject() {
  // The reference is redirected, not cleared: the next tap shows the wrong mark through the slot
  // branch, and SetAssociatedLetterObject does not replace it while it is set.
  AssociatedLetterObject = WrongObject;
  SetActive(WrongObject.get(), false);
}

void LetterPieceView::OnEnable() {
  // A piece that is switched on again starts without the mark of an earlier tap.
  SetActive(WrongObject.get(), false);
}

// AssociatedLetterObject and WasSet are not described; SetPuzzleLetters sets them during the deal.
void LetterPieceView::Describe(TypeBuilder& t) {
  t.Field("LetterText", &LetterPieceView::LetterText);
  t.Field("LetterContent", &LetterPieceView::LetterContent);
  t.Field("WrongObject", &LetterPieceView::WrongObject);
  t.Field("Word", &LetterPieceView::Word);
  t.Method("ActivateAssociatedLetterObject", &LetterPieceView::ActivateAssociatedLetterObject);
  t.Method("EnableLetterPieces", &LetterPieceView::EnableLetterPieces);
  t.Method("RemoveAssociatedLetterObject", &LetterPieceView::RemoveAssociatedLetterObject);
}

void LetterHolderView::Describe(TypeBuilder& t) {
  t.Field("wordView", &LetterHolderView::wordView);
  t.Field("length", &LetterHolderView::length);
}

// --- registration

void RegisterPuzzleCaseKind();  // case_kind.cpp

void RegisterPuzzleComponents() {
  ComponentRegistry& r = Registry();
  r.Add<ScrabbleSetter>();
  r.Add<ScrabblePanel>();
  r.Add<WordView>();
  r.Add<PuzzleLetterView>();
  r.Add<LetterPieceView>();
  r.Add<LetterHolderView>();
  r.Add<CheckCollision>();
  r.Add<LetterPiecesArrangement>();
  r.Add<SetRectanglePosition>();
  RegisterPuzzleCaseKind();

  // These are static members shared by all instances, so they are registered here with their start
  // value 0 and not in a Describe.
  ProcessValues& values = ProcessWideValues();
  values.Add("SetRectanglePosition.index", ValueLifetime::Run, SetRectanglePosition::index, 0);
  values.Add("WordView.wordsIndex", ValueLifetime::Run, WordView::wordsIndex, 0);
}

}  // namespace cp
