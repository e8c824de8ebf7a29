// The window's look, checked on its real widgets: every caption shows whole in its fixed box
// whatever face stands in for the one the style sheet asks for, the check boxes and radio
// buttons show their boxes and white captions on the blue panels, and the fuse group scrolls
// to the last field of the tallest device. Pictures land in build/screenshots/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include "gui/caption_fit.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/window_style.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

class WindowLookTest : public WindowTest {
 protected:
  void SaveScreenshot(const QString& name) {
    const QString folder = FLASHET_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(window().grab().save(folder + "/" + name)) << name.toStdString();
  }

  // The window as drawn, cut to one widget's rectangle.
  QImage Picture(const QWidget& widget) {
    const QRect where(widget.mapTo(&window(), QPoint(0, 0)), widget.size());
    return window().grab(where).toImage();
  }
};

struct Face {
  const char* name;
  QString sheet;  // added to the window's own sheet; empty: the window as built
  QString screenshot;
};

class WindowCaptionFitTest : public WindowLookTest, public ::testing::WithParamInterface<Face> {};

TEST_P(WindowCaptionFitTest, EveryCaptionShowsWhole) {
  gui::TForm1& form = OpenWindow();
  form.SelectDevInListByName("ATmega328P");
  if (!GetParam().sheet.isEmpty()) {
    form.setStyleSheet(gui::WindowStyleSheet() + GetParam().sheet);
    gui::FitCaptionsToBoxes(form);
  }
  QApplication::processEvents();

  int captions = 0;
  for (const QWidget* widget : form.findChildren<QWidget*>()) {
    const QString text = gui::CaptionText(*widget);
    if (text.isEmpty()) continue;
    ++captions;
    EXPECT_LE(gui::CaptionNeed(*widget), gui::CaptionRoom(*widget))
        << widget->objectName().toStdString() << " \"" << text.toStdString() << "\" at "
        << widget->font().pixelSize() << " px";
  }
  EXPECT_GT(captions, 40) << "the buttons, check boxes, labels and byte edits are all seen";
  for (const char* edit : {"EditFBLow", "EditFBHigh", "EditFBExtended", "EditLB"}) {
    EXPECT_EQ(Find<QLineEdit>(edit)->text().size(), 4) << edit;
  }
  if (!GetParam().screenshot.isEmpty()) SaveScreenshot(GetParam().screenshot);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, WindowCaptionFitTest,
    ::testing::Values(
        Face{"AsBuilt", {}, {}},
        Face{"PlainSans", "QWidget { font-family: 'DejaVu Sans'; font-size: 11px; }", {}},
        Face{"Serif", "QWidget { font-family: 'DejaVu Serif'; font-size: 12px; }", {}},
        Face{"WideMono", "QWidget { font-family: 'DejaVu Sans Mono'; font-size: 12px; }",
             "main-window-wide-face.png"}),
    [](const ::testing::TestParamInfo<Face>& face) { return std::string(face.param.name); });

TEST_F(WindowLookTest, AWideFaceShrinksOnlyTheCaptionsThatNeedIt) {
  gui::TForm1& form = OpenWindow();
  form.setStyleSheet(gui::WindowStyleSheet() +
                     "QWidget { font-family: 'DejaVu Sans Mono'; font-size: 12px; }");
  gui::FitCaptionsToBoxes(form);
  EXPECT_LT(Find<QWidget>("CBEraseFlashBeforeProgramming")->font().pixelSize(), 12);
  EXPECT_LT(Find<QWidget>("BtnIdentifyMicrocontroller")->font().pixelSize(), 12);
  EXPECT_EQ(Find<QWidget>("AdvGlowButton6")->font().pixelSize(), 12) << "its caption fits as it is";
  // Back to the window's own sheet: every caption starts again from its size.
  form.setStyleSheet(gui::WindowStyleSheet());
  gui::FitCaptionsToBoxes(form);
  EXPECT_EQ(Find<QWidget>("CBEraseFlashBeforeProgramming")->font().pixelSize(), 11);
}

// Share of the pixels in a rectangle of the picture that are exactly the panel's blue.
double ShareOfPanelBlue(const QImage& image, QRect rect) {
  int blue = 0;
  int all = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      ++all;
      if (image.pixelColor(x, y) == gui::kPanelBody) ++blue;
    }
  }
  return all == 0 ? 1.0 : static_cast<double>(blue) / all;
}

// White, or the light blue of a disabled caption; never the panel's blue.
bool HasLightInk(const QImage& image, QRect rect) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      if (colour.red() > 150 && colour.green() > 150 && colour.blue() > 150) return true;
    }
  }
  return false;
}

TEST_F(WindowLookTest, CheckBoxesAndRadioButtonsShowTheirBoxesAndWhiteCaptions) {
  gui::TForm1& form = OpenWindow();
  for (QRadioButton* choice : form.findChildren<QRadioButton*>()) choice->setVisible(true);
  // The two choices share one place; the second stands beside the first for the picture.
  Find<QWidget>("RBSNEEPROM")->move(Find<QWidget>("RBSNEEPROM")->pos() + QPoint(0, 40));
  QApplication::processEvents();

  int seen = 0;
  for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    if (!radio && qobject_cast<QCheckBox*>(button) == nullptr) continue;
    if (button->text().isEmpty()) continue;  // the fuse editor's switches have their own test
    ++seen;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle& style = *QApplication::style();
    const QRect box = style.subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    const QRect caption = style.subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    const QImage picture = Picture(*button);
    EXPECT_LT(ShareOfPanelBlue(picture, box), 0.5)
        << button->objectName().toStdString() << ": the box must stand out from the panel";
    EXPECT_TRUE(HasLightInk(picture, caption)) << button->objectName().toStdString();
  }
  EXPECT_EQ(seen, 6);
  SaveScreenshot("main-window-check-boxes.png");
}

TEST_F(WindowLookTest, FuseGroupScrollsToTheLastFieldOfTheTallestDevice) {
  // AT90PWM161 and AT90PWM81 stack 394 pixels of panels, the most of any device.
  gui::TForm1& form = OpenWindow();
  form.SelectDevInListByName("AT90PWM161");
  QApplication::processEvents();
  auto* group = Find<QScrollArea>("PGFuseBits");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->geometry(), QRect(0, 18, 382, 365)) << "the group keeps its place";
  const QWidget* extended = Find<QWidget>("PanelFusesExtended");
  ASSERT_GT(extended->geometry().bottom(), group->viewport()->height())
      << "the device's panels are taller than the group";

  QWidget* last = nullptr;
  for (QWidget* field : extended->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (last == nullptr || field->geometry().bottom() > last->geometry().bottom()) last = field;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_NE(last->visibleRegion().boundingRect(), last->rect()) << "cut off until scrolled to";

  group->ensureWidgetVisible(last);
  QApplication::processEvents();
  EXPECT_EQ(last->visibleRegion().boundingRect(), last->rect()) << "shown whole";
  EXPECT_TRUE(group->verticalScrollBar()->isVisible());
  SaveScreenshot("main-window-AT90PWM161-scrolled.png");
}

// One notch of the wheel, down, over the middle of the widget.
void WheelDown(QWidget& widget) {
  const QPointF centre = QRectF(widget.rect()).center();
  QWheelEvent wheel(centre, widget.mapToGlobal(centre), QPoint(0, -120), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &wheel);
}

TEST_F(WindowLookTest, TheWheelOverTheFusePanelsChangesAFuseOnlyOnceItsListHasTheFocus) {
  gui::TForm1& form = OpenWindow();
  form.SelectDevInListByName("AT90PWM161");
  QApplication::processEvents();
  auto* list = Find<QWidget>("PanelFusesLow")->findChild<gui::TFBAdvComboBox*>();
  ASSERT_NE(list, nullptr);
  const int chosen = list->currentIndex();
  const QString low = Find<QLineEdit>("EditFBLow")->text();

  WheelDown(*list);
  EXPECT_EQ(list->currentIndex(), chosen) << "passing the list by leaves its choice";
  EXPECT_EQ(Find<QLineEdit>("EditFBLow")->text(), low);
  EXPECT_FALSE(list->hasFocus());

  list->setFocus();
  WheelDown(*list);
  EXPECT_NE(list->currentIndex(), chosen) << "a focused list still takes the wheel";
  EXPECT_NE(Find<QLineEdit>("EditFBLow")->text(), low);
}

TEST_F(WindowLookTest, FuseGroupDoesNotScrollForAShortDevice) {
  gui::TForm1& form = OpenWindow();
  form.SelectDevInListByName("ATmega328P");
  QApplication::processEvents();
  auto* group = Find<QScrollArea>("PGFuseBits");
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->verticalScrollBar()->isVisible());
  EXPECT_EQ(group->widget()->height(), group->viewport()->height());
}

}  // namespace
}  // namespace flashet::test
