/*
 * Answers a metric index in pixels from one of three sources: the screens, the application's
 * current style, or a fixed number. Screen and style values are read afresh on each call, so a
 * change of style or resolution shows at the next call. An index without a case gives 0, and so
 * does a screen size when there is no primary screen.
 */
#include "ui/SystemMetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int32_t GetFormSystemMetrics(int32_t index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (!screen) return 0;
      return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK: {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (!screen) return 0;
      // The virtual geometry spans the whole virtual desktop: with two 1920 by 1080 screens side
      // by side this is 3840 by 1080, while SM_CXSCREEN still answers 1920.
      const QRect all = screen->virtualGeometry();
      return index == SM_CXMAXTRACK ? all.width() : all.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: {
      // Scroll bars are the style's: its extent is both the bar's width and its arrow size.
      QStyle* style = QApplication::style();
      return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    }
    case SM_CYCAPTION: {
      QStyle* style = QApplication::style();
      return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 22;
    }
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CYSMCAPTION:
      return 16;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return 15;
    default:
      return 0;
  }
}
