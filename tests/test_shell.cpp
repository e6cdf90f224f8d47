// The application object and its windows: Init from any table, the rows that follow the
// control list, slider values, the timer, the close callback and the menu commands.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "drawing/draw_settings.h"
#include "shell/menu_commands.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/application_fixture.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"
#include "viewing/modeler_view.h"

namespace {

// Drives the application object and its windows the way a user would, by list picks, menu picks,
// slider callbacks and close requests, and checks what is shown and how often the view is drawn. A
// view that counts its pictures and notes when each was drawn stands in for the plain one. The
// ShellTest fixture builds the application with that view and a small control table before each
// test; FreshShellTest leaves Init to the test itself. Redraws happen only when the event loop
// runs, so tests call Settle before they compare counts or places.
class CountingView : public ModelerView {
  public:
    using ModelerView::ModelerView;
    void draw() override {
        // The picture is drawn first, so the count and the time stand for finished pictures.
        ModelerView::draw();
        ++draws;
        drawnAt.push_back(std::chrono::steady_clock::now());
    }
    int draws = 0;
    std::vector<std::chrono::steady_clock::time_point> drawnAt;
};

// Init takes a plain function to create the view, so the choice of CountingView has to be wrapped
// in one.
ModelerView* CreateCountingView(int x, int y, int w, int h, const char* label) {
    return new CountingView(x, y, w, h, label);
}

// The rows differ on purpose: "Outside" starts at 7, beyond its maximum of 1, and the steps of 1,
// 0.5 and 0.1 call for different numbers of digits.
const ControlSpec kControls[] = {
    {"First", 0, 10, 1, 5},
    {"Second", -1, 1, 0.5f, 0.5f},
    {"Outside", 0, 1, 0.1f, 7},
    {"Fourth", 0, 1, 0.1f, 0},
};
// Must match the number of rows above, since loops index the table and the widgets up to it.
const int kCount = 4;

class ShellTest : public ApplicationTest<CountingView> {
  protected:
    void SetUp() override { Build(CreateCountingView, kControls, kCount); }

    // Waits for both windows, then lets their first pictures finish, so that a draw count taken
    // afterwards is not raised by the windows' opening.
    void ShowAndSettle() {
        ui->ShowAll();
        WaitUntilShown(ui->mainWindow);
        WaitUntilShown(ui->modelWindow);
        Settle();
    }

    // Handles pending events and draws every window that asked for it.
    void Settle() {
        // Waits at most 10 ms for events and timers; the flush then draws what they marked as
        // damaged, without waiting for another turn of the loop.
        Fl::wait(0.01);
        Fl::flush();
    }

    void PickLines(std::initializer_list<int> lines) {
        ui->controlList->deselect();
        for (int line : lines) {
            ui->controlList->select(line);
        }
        ui->controlList->do_callback();
    }

    // Also checks that a row's label and slider are shown or hidden together. visible() reads the
    // widget's own flag, not its parents', so this works while the windows are still closed.
    std::vector<int> ShownRows() {
        std::vector<int> shown;
        for (int i = 0; i < kCount; ++i) {
            EXPECT_EQ(app->rowLabels[i]->visible(), app->rowSliders[i]->visible());
            if (app->rowSliders[i]->visible()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
};

// Tests that build the application object themselves.
class FreshShellTest : public testing::Test {
  protected:
    void TearDown() override { EndTestCleanly(); }
};

TEST_F(FreshShellTest, RunBeforeInitPrintsTheErrorAndShowsNothing) {
    ModelerApplication* app = ModelerApplication::Singleton();
    // A count of -1 tells "not initialized" from an empty table, whose count is 0.
    EXPECT_EQ(app->ControlCount(), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->Run(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: ModelerApplication must be initialized before Run()!\n");
    EXPECT_EQ(app->ui, nullptr);
    // FLTK lists only windows that are shown, so null here means that none was opened.
    EXPECT_EQ(Fl::first_window(), nullptr);
}

TEST_F(ShellTest, InitBuildsBothWindowsFromTheTable) {
    EXPECT_STREQ(ui->mainWindow->label(), "Zarvek Modeler (Ostra)");
    EXPECT_EQ(ui->mainWindow->w(), 395);
    EXPECT_EQ(ui->mainWindow->h(), 326);
    EXPECT_STREQ(ui->modelWindow->label(), "Model");
    EXPECT_EQ(ui->modelWindow->w(), 340);
    EXPECT_EQ(ui->modelWindow->h(), 296);
    EXPECT_FALSE(ui->mainWindow->shown());

    // Asserted because child(0) is read on the next line.
    ASSERT_EQ(ui->modelWindow->children(), 1) << "the placeholder view is gone";
    EXPECT_EQ(ui->modelWindow->child(0), ui->view);
    EXPECT_NE(dynamic_cast<CountingView*>(ui->view), nullptr);
    EXPECT_EQ(ui->view->w(), 340);
    EXPECT_EQ(ui->view->h(), 296);
    EXPECT_EQ(ui->view->label(), nullptr);

    ASSERT_EQ(ui->controlList->size(), kCount);
    ASSERT_EQ(ui->sliderColumn->children(), 2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_STREQ(ui->controlList->text(i + 1), kControls[i].name);
        // This compares pointers, not text: the label uses the name inside the table itself. The
        // table therefore has to outlive the widgets, which kControls does as a global.
        EXPECT_EQ(app->rowLabels[i]->label(), kControls[i].name) << "labels show names in place";
        // Each row takes two neighbouring children, the label at 2i and the slider at 2i + 1.
        EXPECT_EQ(ui->sliderColumn->child(2 * i), app->rowLabels[i]);
        EXPECT_EQ(ui->sliderColumn->child(2 * i + 1), app->rowSliders[i]);
        EXPECT_EQ(app->rowSliders[i]->w(), 225);
        EXPECT_EQ(app->rowSliders[i]->minimum(), kControls[i].minimum);
        EXPECT_EQ(app->rowSliders[i]->maximum(), kControls[i].maximum);
        // FLTK keeps a step as a ratio, so a float such as 0.1f need not come back bit for bit.
        EXPECT_NEAR(app->rowSliders[i]->step(), kControls[i].step, 1e-7);
        EXPECT_FALSE(ui->controlList->selected(i + 1));
    }
    EXPECT_TRUE(ShownRows().empty());
    EXPECT_EQ(app->SliderValue(2), 7) << "an initial value outside the bounds is kept";
    char shown[128];
    // The digits come from the step and not from the value: row 3 holds 0 with a step of 0.1 and
    // reads "0.0".
    app->rowSliders[1]->format(shown);
    EXPECT_STREQ(shown, "0.5") << "as many digits as the step has";
    app->rowSliders[3]->format(shown);
    EXPECT_STREQ(shown, "0.0");
    EXPECT_FALSE(app->animateEnabled);
}

TEST_F(ShellTest, SecondInitChangesNothing) {
    UserInterface* first = ui;
    // One row against the four in place, so a table that was taken after all would show in both
    // counts.
    const ControlSpec other[] = {{"Other", 0, 1, 0.1f, 0}};
    app->Init(CreateCountingView, other, 1);
    EXPECT_EQ(app->ui, first);
    EXPECT_EQ(app->ControlCount(), kCount);
    EXPECT_EQ(ui->controlList->size(), kCount);
}

TEST_F(FreshShellTest, EmptyTableRunsWithNoControls) {
    ModelerApplication* app = ModelerApplication::Singleton();
    app->Init(CreateCountingView, nullptr, 0);
    EXPECT_EQ(app->ui->controlList->size(), 0);
    EXPECT_EQ(app->ui->sliderColumn->children(), 0);
    // Run goes on while windows are open, so this timeout ends it. The lambda captures nothing, as
    // FLTK wants a plain function, and fetches the application through Singleton.
    Fl::add_timeout(0.3, [](void*) { ModelerApplication::Singleton()->ui->HideAll(); });
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(ShellTest, RowsFollowTheListSelection) {
    ShowAndSettle();
    PickLines({2});
    EXPECT_EQ(ShownRows(), std::vector<int>({1}));
    Settle();
    // The place is read only after Settle, once the column has had a chance to lay out its rows
    // again.
    EXPECT_EQ(app->rowLabels[1]->y(), ui->sliderColumn->y()) << "the row stands at the top";

    PickLines({3});
    EXPECT_EQ(ShownRows(), std::vector<int>({2}));

    // Picked out of order on purpose: the rows still come out in the order of the table.
    PickLines({4, 1, 3});
    EXPECT_EQ(ShownRows(), std::vector<int>({0, 2, 3}));
    Settle();
    EXPECT_LT(app->rowSliders[0]->y(), app->rowLabels[2]->y()) << "rows stack in table order";
    // One label and one slider take 40 pixels together. Row 1 lies between these two in the table
    // but is hidden, so it must leave no gap.
    EXPECT_EQ(app->rowLabels[2]->y() - app->rowLabels[0]->y(), 40);

    PickLines({});
    EXPECT_TRUE(ShownRows().empty());
}

TEST_F(ShellTest, SetSliderValueStoresAsIsAndRunsNoCallback) {
    ShowAndSettle();
    int draws = view->draws;
    // The first two values lie outside the bounds 0 to 10 and the last is off the step of 1, so
    // clamping or rounding would break the exact comparison.
    for (double value : {123.456, -1e6, 5.0, 0.30000000000000004}) {
        app->SetSliderValue(0, value);
        EXPECT_EQ(app->SliderValue(0), value);
    }
    // A redraw that had been asked for would happen here, so the unchanged count below means
    // something.
    Settle();
    EXPECT_EQ(view->draws, draws) << "no slider callback asked for a picture";

    app->rowSliders[0]->do_callback();
    Settle();
    EXPECT_GT(view->draws, draws) << "the slider's own callback redraws the view";
}

TEST_F(ShellTest, TimerRedrawsOnlyWhileAnimating) {
    Fl::add_timeout(0.5, [](void*) { ModelerApplication::Singleton()->ui->HideAll(); });
    app->animateEnabled = true;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(app->Run(), 0);
    double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A tick every 25 ms. No more pictures than the ticks of the span the run really lasted
    // can be drawn, beyond the first and the three the toolkit runs at once to make up for a
    // late tick. A loaded machine draws fewer, late, but the usual gap between two pictures
    // stays the period: the median gap is held, which a few late ones do not move.
    int animated = view->draws;
    // A run of 0.5 s has 20 ticks, so at most 24 pictures pass. The bound uses the measured span
    // because a busy machine may end the run late.
    EXPECT_LE(animated, int(span / 0.025) + 4) << "a picture every 25 ms, not more often";
    // Four pictures leave at least three gaps, so the median below is never taken from an empty
    // list.
    ASSERT_GE(animated, 4) << "pictures over " << span << " s";
    std::vector<double> gaps;
    for (size_t k = 1; k < view->drawnAt.size(); ++k) {
        gaps.push_back(
            std::chrono::duration<double>(view->drawnAt[k] - view->drawnAt[k - 1]).count());
    }
    // Puts the middle element in its place without sorting the rest. With 19 gaps that is index 9,
    // the tenth smallest.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    double median = gaps[gaps.size() / 2];
    // The median has to lie between 15 ms and 37.5 ms.
    EXPECT_GT(median, 0.025 * 0.6) << "a picture every 25 ms, not more often";
    EXPECT_LT(median, 0.025 * 1.5) << "a picture every 25 ms, not less often";

    app->animateEnabled = false;
    // The timeout above closed the windows, so they are opened again; otherwise a still view would
    // prove nothing.
    ui->ShowAll();
    Settle();
    int still = view->draws;
    for (int i = 0; i < 20; ++i) {
        Fl::wait(0.025);
    }
    // One more picture is allowed, for a repaint the reopened window may still owe. A timer that
    // kept redrawing would add about 20 in this time.
    EXPECT_LE(view->draws - still, 1);
}

TEST_F(ShellTest, CloseRequestHidesBothWindowsButEscapeDoesNot) {
    ShowAndSettle();
    // Sets FLTK's event state by hand to look like an Escape key press, then runs the window's
    // callback as FLTK does for that key.
    Fl::e_keysym = FL_Escape;
    Fl::e_number = FL_SHORTCUT;
    ui->modelWindow->do_callback();
    EXPECT_TRUE(ui->mainWindow->shown());
    EXPECT_TRUE(ui->modelWindow->shown());

    // The key set above is still Escape, but the event is now FL_CLOSE, so the callback cannot go
    // by the key alone. The request goes to one window and must close both.
    Fl::handle(FL_CLOSE, ui->modelWindow);
    EXPECT_FALSE(ui->mainWindow->shown());
    EXPECT_FALSE(ui->modelWindow->shown());
}

// The menus as a person reads them down the bar: each menu's title, then its items in
// order, a radio item as "( )" or "(*)" and a toggle as "[ ]" or "[x]" before its label, and a
// divider as "---". Each item with a shortcut, or drawn at another size than the bar's text,
// says so.
std::string MenusAsRead(const Fl_Menu_Bar* bar) {
    std::string read;
    // The menu is one flat array in which each title is followed by its items and an entry without
    // a label. next() steps over a whole submenu, while menu + 1 is the first entry inside it.
    for (const Fl_Menu_Item* menu = bar->menu(); menu && menu->label(); menu = menu->next()) {
        read += std::string(menu->label()) + ":";
        for (const Fl_Menu_Item* item = menu + 1; item && item->label(); item = item->next()) {
            std::string mark = item->radio()      ? (item->value() ? "(*) " : "( ) ")
                               : item->checkbox() ? (item->value() ? "[x] " : "[ ] ")
                                                  : "";
            read += " " + mark + item->label();
            // Nothing is added for an item with no shortcut and the usual text size, so the plain
            // expected text below also checks both of these.
            if (item->shortcut() || item->labelsize() != bar->textsize()) {
                read += " (shortcut " + std::to_string(item->shortcut()) + ", size " +
                        std::to_string(item->labelsize()) + ")";
            }
            if (item->flags & FL_MENU_DIVIDER) {
                read += " ---";
            }
        }
        read += "\n";
    }
    return read;
}

TEST_F(ShellTest, TheMenusReadAsTheirItemsMarksAndDividers) {
    EXPECT_EQ(ui->menuBar->textsize(), 14);
    EXPECT_EQ(MenusAsRead(ui->menuBar),
              "File: Save Raytracer File Save Bitmap File --- Open Position File Save Position "
              "File --- Exit\n"
              "View: (*) Normal ( ) Flat Shaded ( ) Wireframe --- ( ) High Quality (*) Medium "
              "Quality ( ) Low Quality ( ) Poor Quality\n"
              "Animate: [ ] Enable\n");
}

// The menu bar's item at a path of labels, as a person finds it.
const Fl_Menu_Item* MenuItem(Fl_Menu_Bar* menuBar, const char* path) {
    const Fl_Menu_Item* item = menuBar->find_item(path);
    EXPECT_NE(item, nullptr) << path;
    return item;
}

TEST_F(ShellTest, ViewItemsSetModeAndQualityInTwoIndependentGroups) {
    ShowAndSettle();
    const char* modeItems[] = {"View/Normal", "View/Flat Shaded", "View/Wireframe"};
    const char* qualityItems[] = {"View/High Quality", "View/Medium Quality", "View/Low Quality",
                                  "View/Poor Quality"};
    // The picks build on each other: each row expects what its own item sets, plus the other
    // group's state from the rows before. "Low Quality" therefore still expects FlatShaded.
    // "Normal" comes twice to check that picking a checked radio item leaves it checked and still
    // redraws.
    struct Pick {
        const char* item;
        RenderMode mode;
        QualityLevel quality;
        int modeItem, qualityItem;  // the items checked after it
    } picks[] = {
        {"View/Flat Shaded", RenderMode::FlatShaded, QualityLevel::Medium, 1, 1},
        {"View/Low Quality", RenderMode::FlatShaded, QualityLevel::Low, 1, 2},
        {"View/Wireframe", RenderMode::Wireframe, QualityLevel::Low, 2, 2},
        {"View/High Quality", RenderMode::Wireframe, QualityLevel::High, 2, 0},
        {"View/Poor Quality", RenderMode::Wireframe, QualityLevel::Poor, 2, 3},
        {"View/Normal", RenderMode::Normal, QualityLevel::Poor, 0, 3},
        {"View/Normal", RenderMode::Normal, QualityLevel::Poor, 0, 3},
        {"View/Medium Quality", RenderMode::Normal, QualityLevel::Medium, 0, 1},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.item);
        int draws = view->draws;
        // picked() updates the marks of the item and its group and then runs the callback, as a
        // click would.
        ui->menuBar->picked(MenuItem(ui->menuBar, pick.item));
        EXPECT_EQ(DrawSettings::Singleton()->renderMode, pick.mode);
        EXPECT_EQ(DrawSettings::Singleton()->qualityLevel, pick.quality);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(MenuItem(ui->menuBar, modeItems[i])->value() != 0, i == pick.modeItem)
                << modeItems[i];
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(MenuItem(ui->menuBar, qualityItems[i])->value() != 0, i == pick.qualityItem)
                << qualityItems[i];
        }
        Settle();
        EXPECT_GT(view->draws, draws) << "picking it redraws";
    }
}

TEST_F(ShellTest, AnimateToggleAndExit) {
    ShowAndSettle();
    // Points into the menu bar's own items, so value() shows the new mark after each pick.
    const Fl_Menu_Item* enable = MenuItem(ui->menuBar, "Animate/Enable");
    ui->menuBar->picked(enable);
    EXPECT_TRUE(enable->value());
    EXPECT_TRUE(app->animateEnabled);
    ui->menuBar->picked(enable);
    EXPECT_FALSE(enable->value());
    EXPECT_FALSE(app->animateEnabled);

    ui->menuBar->picked(MenuItem(ui->menuBar, "File/Exit"));
    EXPECT_FALSE(ui->mainWindow->shown());
    EXPECT_FALSE(ui->modelWindow->shown());
}

TEST(ControlSpec, CopiesNamesAsBoundedBuffers) {
    std::string longest(127, 'n');
    ControlSpec named(longest.c_str(), -1, 2, 0.25f, 3);
    EXPECT_EQ(std::string(named.name), longest);
    ControlSpec shortName("ab", 0, 1, 0.1f, 0);
    // Starts at the first byte past "ab": the rest of the buffer has to be zeros, not just the one
    // that ends the name.
    for (size_t i = 2; i < sizeof shortName.name; ++i) {
        ASSERT_EQ(shortName.name[i], '\0');
    }
    ControlSpec copy = named;
    // Assigning an object to itself must leave its name and numbers as they were.
    copy = copy;
    EXPECT_EQ(std::string(copy.name), longest);
    EXPECT_EQ(copy.minimum, -1);
    EXPECT_EQ(copy.maximum, 2);
    EXPECT_EQ(copy.step, 0.25f);
    EXPECT_EQ(copy.value, 3);
    ControlSpec byDefault;
    EXPECT_EQ(byDefault.maximum, 1);
    EXPECT_EQ(byDefault.step, 0.1f);
}

}  // namespace
