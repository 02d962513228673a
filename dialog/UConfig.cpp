#include "dialog/UConfig.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/files/IniFile.h"
#include "platform/graphics/TextEngine.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/VehicleCatalogue.h"

namespace zemtor {

namespace {

TFont MakeFont(const char* name, int height, uint8_t style, TColor color) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.Color = color;
    return f;
}

const TFont kTitleFont = MakeFont("Times New Roman", 48, fsBold | fsItalic, clBlue);
const TFont kOkFont = MakeFont("Symbol", 16, fsBold, clBlack);
const TFont kListFont = MakeFont("MS Sans Serif", 13, fsBold, clBlack);
const TFont kPageFont = MakeFont("MS Sans Serif", 11, fsBold, clBlack);
const TFont kNotebookFont = MakeFont("MS Sans Serif", 11, 0, clBlack);

// The preview's left edge in its panel before any centring.
constexpr int kPreviewLeft = 4;

using C = TConfiguracion;
using Over = void (C::*)(TObject*, TObject*, int, int, TDragState, bool&);
using Drop = void (C::*)(TObject*, TObject*, int, int);

// One control of a page: where the form keeps it and the name it gives it.
template <class T>
struct TPageControl {
    T* C::*member;
    const char* name;
};
// A slot control also takes drops, through its two handlers.
template <class T>
struct TSlotControl : TPageControl<T> {
    Over over;
    Drop drop;
};

// A row of the page table (ZEMTOR_CONFIG_PAGES), as the form builds a page
// and binds its handlers from it.
struct TPageRow {
    TSlotControl<TEdit> titular;
    TSlotControl<TEdit> dt;
    TSlotControl<TListBox> wagons;
    TPageControl<TSpeedButton> left;
    TPageControl<TSpeedButton> right;
    TPageControl<TSpinEdit> speed;
};

#define ZEMTOR_SLOT_CONTROL(name) \
    { {&C::name, #name}, &C::name##DragOver, &C::name##DragDrop }
#define ZEMTOR_PAGE_ROW(lead, second, wagons, left, right, speed)                         \
    {ZEMTOR_SLOT_CONTROL(lead), ZEMTOR_SLOT_CONTROL(second), ZEMTOR_SLOT_CONTROL(wagons), \
     {&C::left, #left},         {&C::right, #right},         {&C::speed, #speed}},
const TPageRow kPages[kTrainSlotCount] = {ZEMTOR_CONFIG_PAGES(ZEMTOR_PAGE_ROW)};
#undef ZEMTOR_PAGE_ROW
#undef ZEMTOR_SLOT_CONTROL

// The dialog's own pictures, stored with its layout.
TBitmap DialogPicture(const char* name) {
    std::optional<TBitmap> b = BuiltInBitmaps::DialogPicture(name);
    if (!b) throw Exception(std::string("Missing built-in picture ") + name);
    return std::move(*b);
}

template <class T>
T* Place(TComponent* owner, const char* name, TWinControl* parent, int left, int top, int width, int height) {
    auto* c = owner->Make<T>();
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

TLabel* PlaceLabel(TComponent* owner, const std::string& name, TWinControl* parent, int left, int top,
                   const std::string& caption, const TFont& font) {
    auto* l = owner->Make<TLabel>();
    l->SetName(name);
    l->SetParent(parent);
    l->SetFont(font);
    l->SetCaption(caption);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
}

}  // namespace

TConfiguracion::TConfiguracion(TComponent* AOwner) : TForm(AOwner) {
    ReadForm([this] { BuildForm(); });
}

void TConfiguracion::BuildForm() {
    SetName("Configuracion");
    SetCaption("Configuracion v12_32");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biMinimize | biMaximize);
    SetPosition(poScreenCenter);
    SetFont(MakeFont("MS Sans Serif", 11, 0, clWindowText));
    SetClientWidth(538);
    SetClientHeight(420);
    OnActivate = [this](TObject* s) { FormActivate(s); };

    // The product name in two labels that read as one word: the first part
    // keeps its laid-out width and ends where the second begins, whatever
    // the width of the face standing in for the form's font. A face too wide
    // for that (DejaVu Serif is a fifth wider than Times) would cut the "Z"
    // off: then the first part grows to the left, as far as the form's edge,
    // and beyond that the join moves right.
    Label1 = PlaceLabel(this, "Label1", this, 12, 0, "Zem", kTitleFont);
    Label1->SetAutoSize(false);
    Label1->SetWidth(96);
    Label1->SetAlignment(taRightJustify);
    int join = 108;
    if (const int need = text::Extent(kTitleFont, "Zem").cx; need > Label1->Width()) {
        join = std::max(join, need);
        Label1->SetBounds(join - need, Label1->Top(), need, Label1->Height());
    }
    Label2 = PlaceLabel(this, "Label2", this, join, 0, "tor", kTitleFont);

    SpeedButton1 = Place<TSpeedButton>(this, "SpeedButton1", this, 430, 24, 93, 25);
    SpeedButton1->SetCaption("OK");
    SpeedButton1->SetFont(kOkFont);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

    Label3 = PlaceLabel(this, "Label3", this, 12, 156, "Material:", kListFont);
    Label6 = PlaceLabel(this, "Label6", this, 144, 156, "Vehiculos:", kListFont);
    Bevel1 = Place<TBevel>(this, "Bevel1", this, 8, 168, 253, 6);
    Bevel1->SetShape(bsBottomLine);

    ListBox1 = Place<TListBox>(this, "ListBox1", this, 8, 184, 121, 229);
    ListBox1->SetFont(kListFont);
    ListBox1->SetItemHeight(16);
    for (const char* c : {"Locomotoras", "Vagones", "Automotores", "Otros"}) ListBox1->Items().Add(c);
    ListBox1->SetTabOrder(0);

    ListBox2 = Place<TListBox>(this, "ListBox2", this, 140, 184, 121, 229);
    ListBox2->SetFont(kListFont);
    ListBox2->SetItemHeight(16);
    ListBox2->SetTabOrder(1);

    Panel1 = Place<TPanel>(this, "Panel1", this, 4, 76, 525, 61);
    Panel1->SetColor(clBlack);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetCaption("");
    Panel1->SetTabOrder(2);
    Image1 = Place<TImage>(this, "Image1", Panel1, kPreviewLeft, 3, 517, 50);
    Image2 = Place<TImage>(this, "Image2", Panel1, 1, 53, 523, 7);
    Image2->SetPicture(DialogPicture("VIA"));

    TabbedNotebook1 = Place<TTabbedNotebook>(this, "TabbedNotebook1", this, 272, 148, 257, 267);
    TabbedNotebook1->SetFont(kNotebookFont);
    TabbedNotebook1->SetTabFont(kNotebookFont);
    TabbedNotebook1->SetTabsPerRow(6);
    for (int page = 0; page < kTrainSlotCount; ++page) TabbedNotebook1->AddPage(std::to_string(page + 1));
    TabbedNotebook1->SetPageIndex(0);
    TabbedNotebook1->SetTabOrder(3);

    PopupMenu1 = Make<TPopupMenu>();
    PopupMenu1->SetName("PopupMenu1");
    Borrar1 = Make<TMenuItem>();
    Borrar1->SetName("Borrar1");
    Borrar1->SetCaption("Borrar");
    Cancelar1 = Make<TMenuItem>();
    Cancelar1->SetName("Cancelar1");
    Cancelar1->SetCaption("Cancelar");
    PopupMenu1->Items()->Add(Borrar1);
    PopupMenu1->Items()->Add(Cancelar1);

    MainMenu1 = Make<TMainMenu>();
    MainMenu1->SetName("MainMenu1");
    Ayuda1 = Make<TMenuItem>();
    Ayuda1->SetName("Ayuda1");
    Ayuda1->SetCaption("Información");
    Ayudadelaconfiguracion1 = Make<TMenuItem>();
    Ayudadelaconfiguracion1->SetName("Ayudadelaconfiguracion1");
    Ayudadelaconfiguracion1->SetCaption("Ayuda sobre la configuración");
    Ayudadelaconfiguracion1->OnClick = [this](TObject* s) { Ayudadelaconfiguracion1Click(s); };
    Ayuda1->Add(Ayudadelaconfiguracion1);
    MainMenu1->Items()->Add(Ayuda1);
    SetMenu(MainMenu1);

    const TBitmap leftGlyph = DialogPicture("ARROWLEFT");
    const TBitmap rightGlyph = DialogPicture("ARROWRIGHT");
    for (int page = 0; page < kTrainSlotCount; ++page) BuildPage(page, leftGlyph, rightGlyph);
    WireHandlers();
}

void TConfiguracion::WireHandlers() {
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    ListBox1->OnEnter = [this](TObject* s) { ListBox1Enter(s); };
    ListBox2->OnClick = [this](TObject* s) { ListBox2Click(s); };
    ListBox2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ListBox2MouseDown(s, b, sh, x, y);
    };

    auto bind = [this](TControl* control, Over over, Drop drop) {
        control->OnDragOver = [this, over](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
            (this->*over)(s, src, x, y, st, accept);
        };
        control->OnDragDrop = [this, drop](TObject* s, TObject* src, int x, int y) { (this->*drop)(s, src, x, y); };
    };
    for (const TPageRow& n : kPages) {
        bind(this->*n.titular.member, n.titular.over, n.titular.drop);
        bind(this->*n.dt.member, n.dt.over, n.dt.drop);
        bind(this->*n.wagons.member, n.wagons.over, n.wagons.drop);
    }
    Borrar1->OnClick = [this](TObject* s) { Borrar1Click(s); };
    ListBox3->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ListBox3MouseUp(s, b, sh, x, y);
    };
}

void TConfiguracion::BuildPage(int page, const TBitmap& leftGlyph, const TBitmap& rightGlyph) {
    const TPageRow& n = kPages[page];
    TTabPage* p = TabbedNotebook1->Page(page);
    const std::string num = std::to_string(page + 1);

    PlaceLabel(this, "LabelTitular" + num, p, 8, 7, "Titular:", kPageFont);
    TEdit* titular = Place<TEdit>(this, n.titular.name, p, 8, 20, 121, 21);
    PlaceLabel(this, "LabelTraccion" + num, p, 8, 47, "D.Tracción:", kPageFont);
    TEdit* dt = Place<TEdit>(this, n.dt.name, p, 8, 60, 121, 21);
    PlaceLabel(this, "LabelVagones" + num, p, 8, 86, "Vagones:", kPageFont);
    TListBox* wagons = Place<TListBox>(this, n.wagons.name, p, 8, 100, 121, 133);
    wagons->SetItemHeight(13);
    for (TEdit* e : {titular, dt}) e->SetReadOnly(true);
    for (TWinControl* c : std::initializer_list<TWinControl*>{titular, dt, wagons}) {
        c->SetFont(kPageFont);
        c->SetPopupMenu(PopupMenu1);
    }

    auto* column = Place<TBevel>(this, ("BevelColumnas" + num).c_str(), p, 132, 16, 9, 213);
    column->SetShape(bsRightLine);
    PlaceLabel(this, "LabelDireccion" + num, p, 160, 28, "Dirección:", kPageFont);
    TSpeedButton* left = Place<TSpeedButton>(this, n.left.name, p, 160, 44, 29, 25);
    TSpeedButton* right = Place<TSpeedButton>(this, n.right.name, p, 188, 44, 29, 25);
    left->SetGlyph(leftGlyph);
    right->SetGlyph(rightGlyph);
    for (TSpeedButton* b : {left, right}) {
        b->SetNumGlyphs(2);
        b->SetGroupIndex(page + 1);
    }
    auto* rule = Place<TBevel>(this, ("BevelDireccion" + num).c_str(), p, 140, 84, 93, 9);
    rule->SetShape(bsTopLine);
    PlaceLabel(this, "LabelVelocidad" + num, p, 160, 184, "Velocidad:", kPageFont);
    TSpinEdit* speed = Place<TSpinEdit>(this, n.speed.name, p, 160, 200, 61, 22);
    speed->SetMinValue(1);
    speed->SetMaxValue(5);
    speed->SetIncrement(1);
    speed->SetValue(1);
    speed->SetEditorEnabled(false);

    // Page "1" was laid out with its wagon list first in tab order.
    if (page == 0) {
        wagons->SetTabOrder(0);
        titular->SetTabOrder(1);
        dt->SetTabOrder(2);
    } else {
        titular->SetTabOrder(0);
        dt->SetTabOrder(1);
        wagons->SetTabOrder(2);
    }
    speed->SetTabOrder(3);

    this->*n.titular.member = titular;
    this->*n.dt.member = dt;
    this->*n.wagons.member = wagons;
    this->*n.left.member = left;
    this->*n.right.member = right;
    this->*n.speed.member = speed;
    tabs_[static_cast<size_t>(page)] = {titular, dt, wagons, left, right, speed};
}

TrainSlot TConfiguracion::SlotOfTab(int page) const {
    const TTabControls& t = TabControls(page);
    TrainSlot s;
    s.Titular = t.Titular->Text();
    s.DT = t.DT->Text();
    s.Composicion = t.Wagons->Items().Items();
    s.Direccion = t.Left->Down() ? TTrainDirection::Left : TTrainDirection::Right;
    s.Velocidad = t.Speed->Value();
    return s;
}

void TConfiguracion::ShowSlot(int page, const TrainSlot& slot) {
    const TTabControls& t = TabControls(page);
    t.Speed->SetValue(std::clamp<int32_t>(slot.Velocidad, 1, 5));
    (slot.Direccion == TTrainDirection::Left ? t.Left : t.Right)->SetDown(true);
    t.Titular->SetText(slot.Titular);
    t.DT->SetText(slot.DT);
    for (const std::string& wagon : slot.Composicion) t.Wagons->Items().Add(wagon);
}

void TConfiguracion::FormActivate(TObject*) {
    // Only the first activation loads; coming back from the help viewer or
    // another program keeps what the user has composed.
    if (loaded_) return;
    loaded_ = true;
    const TIniFile ini(kSettingsFileName, SettingsFileSystem);
    for (int page = 0; page < kTrainSlotCount; ++page)
        ShowSlot(page, ReadTrainSlot(ini, page + 1, TTrainDirection::Left));
}

void TConfiguracion::SpeedButton1Click(TObject*) {
    TIniFile ini(kSettingsFileName, SettingsFileSystem);
    TTrainSlots slots;
    for (int page = 0; page < kTrainSlotCount; ++page) slots[static_cast<size_t>(page)] = SlotOfTab(page);
    try {
        WriteTrainSlots(ini, slots);
    } catch (const Exception& e) {
        // The failed save left the old file whole; the dialog stays open so
        // that OK can be pressed again.
        Application->ShowException(e);
        return;
    }
    Close();
}

void TConfiguracion::Ayudadelaconfiguracion1Click(TObject*) { Application->HelpCommand(HELP_CONTENTS, 0); }

// ---------------------------------------------------------------- the catalogue browser

void TConfiguracion::ListBox1Click(TObject*) {
    const int category = ListBox1->ItemIndex();
    if (category < 0 || category >= VehicleCatalogue::Count()) return;
    TStrings& vehicles = ListBox2->Items();
    vehicles.Clear();
    for (std::string_view name : VehicleCatalogue::Names(category)) vehicles.Add(std::string(name));
}

void TConfiguracion::ListBox1Enter(TObject*) {
    // Only the picture goes; the preview keeps its place until the next vehicle.
    Image1->SetPicture(nullptr);
}

void TConfiguracion::ListBox2Click(TObject*) {
    const int i = ListBox2->ItemIndex();
    if (i < 0) return;
    const std::string& name = ListBox2->Items()[i];
    if (name.empty()) return;
    const TBitmap picture = LoadVehicleBitmap(name);
    const int width = Image1->Width();
    // Centred on the strip, the half cut down; a wider picture shows its left part.
    Image1->SetLeft(picture.Width() < width ? kPreviewLeft + static_cast<int>((width - picture.Width()) * 0.5)
                                            : kPreviewLeft);
    Image1->SetPicture(picture);
}

void TConfiguracion::ListBox2MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft) return;
    if (ListBox2->ItemAtPos({X, Y}, true) < 0) return;
    // Armed only: a press that does not move far is an ordinary click.
    ListBox2->BeginDrag(false);
}

// ---------------------------------------------------------------- composing the trains

bool TConfiguracion::LocomotiveCategory() const { return ListBox1->ItemIndex() == VehicleCatalogue::Locomotives; }

const std::string* TConfiguracion::CarriedName() const {
    const int i = ListBox2->ItemIndex();
    return i >= 0 && i < ListBox2->Items().Count() ? &ListBox2->Items()[i] : nullptr;
}

bool TConfiguracion::LeaderAccepts(TObject* Source) const {
    return dynamic_cast<TListBox*>(Source) != nullptr && LocomotiveCategory();
}

bool TConfiguracion::SecondTractionAccepts(TObject* Source, const TEdit* leader) const {
    return dynamic_cast<TListBox*>(Source) != nullptr && LocomotiveCategory() && !leader->Text().empty();
}

bool TConfiguracion::WagonsAccept(TObject* Source) const {
    return dynamic_cast<TListBox*>(Source) != nullptr && !LocomotiveCategory();
}

void TConfiguracion::DropOnEdit(TEdit* edit) {
    // The vehicle list may have been refilled under the drag: nothing to drop.
    if (const std::string* name = CarriedName()) edit->SetText(*name);
}

void TConfiguracion::DropOnWagons(TListBox* wagons) {
    const std::string* name = CarriedName();
    if (!name) return;
    const std::string carried = *name;
    // In front of the selected wagon, which keeps the selection and moves down.
    const int at = wagons->ItemIndex();
    if (at >= 0) wagons->Items().Insert(at, carried);
    else wagons->Items().Add(carried);
}

// Every page's slot controls: the leader takes a locomotive, the second
// traction one only behind a leader, the wagon list anything else.
#define ZEMTOR_SLOT_HANDLERS(lead, second, wagons, left, right, speed)                        \
    void C::lead##DragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {   \
        Accept = LeaderAccepts(Source);                                                       \
    }                                                                                         \
    void C::lead##DragDrop(TObject*, TObject*, int, int) { DropOnEdit(lead); }                \
    void C::second##DragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) { \
        Accept = SecondTractionAccepts(Source, lead);                                         \
    }                                                                                         \
    void C::second##DragDrop(TObject*, TObject*, int, int) { DropOnEdit(second); }            \
    void C::wagons##DragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) { \
        Accept = WagonsAccept(Source);                                                        \
    }                                                                                         \
    void C::wagons##DragDrop(TObject*, TObject*, int, int) { DropOnWagons(wagons); }
ZEMTOR_CONFIG_PAGES(ZEMTOR_SLOT_HANDLERS)
#undef ZEMTOR_SLOT_HANDLERS

void TConfiguracion::Borrar1Click(TObject*) {
    // The focused one of the eighteen, whatever control the menu was opened over.
    for (const TTabControls& t : tabs_) {
        if (t.Titular->Focused() || t.DT->Focused()) {
            (t.Titular->Focused() ? t.Titular : t.DT)->SetText("");
            return;
        }
        if (t.Wagons->Focused()) {
            const int i = t.Wagons->ItemIndex();
            if (i >= 0) t.Wagons->Items().Delete(i);
            return;
        }
    }
}

void TConfiguracion::ListBox3MouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Page "2" only: a right click deletes the wagon selected before it
    // (a right click selects nothing), then the pop-up menu opens as usual.
    if (Button != mbRight || !ListBox3->ClientRect().Contains({X, Y})) return;
    const int i = ListBox3->ItemIndex();
    if (i >= 0) ListBox3->Items().Delete(i);
}

}  // namespace zemtor
