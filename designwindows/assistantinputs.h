#pragma once
// The Design Assistant's inputs: the target, the parts one can buy, the
// op-amp and the tolerances, each value read through the engine's reader with
// the user's separator. A field that holds no good value is marked and says
// why; the window shows the first such problem in its status line.

#include "designwindows/assistantfile.h"

#include <QString>
#include <QWidget>
#include <variant>

class QComboBox;
class QLineEdit;

namespace quillane {

class AssistantInputs : public QWidget {
    Q_OBJECT
  public:
    explicit AssistantInputs(char separator, QWidget *parent = nullptr);

    // Fills every field from a document; not an edit.
    void show(const AssistantDocument &document);
    // The inputs, or the first problem found; marks every field that has one.
    std::variant<AssistantDocument, QString> read();

  signals:
    // The user changed a value or a choice.
    void edited();

  private:
    void updateEnabled();
    void changed();

    char m_separator;
    bool m_showing = false;
    QLineEdit *m_f0 = nullptr, *m_gain = nullptr, *m_q = nullptr;
    QComboBox *m_resistorSeries = nullptr;
    QLineEdit *m_rMin = nullptr, *m_rMax = nullptr;
    QComboBox *m_capacitorSeries = nullptr;
    QLineEdit *m_cMin = nullptr, *m_cMax = nullptr, *m_cFixed = nullptr;
    QComboBox *m_opamp = nullptr;
    QLineEdit *m_gbw = nullptr;
    QLineEdit *m_rTolerance = nullptr, *m_cTolerance = nullptr;
};

} // namespace quillane
