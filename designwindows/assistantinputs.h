#pragma once
// The Design Assistant's inputs: the target, the parts one can buy, the
// op-amp and the tolerances, each value read through the engine's reader with
// the user's separator. A field that holds no good value is marked and says
// why; the window shows the first such problem in its status line. Without
// the target, the panel holds the design options only (the Filter Bank's),
// and its owner adds groups of its own.

#include "design/search.h"
#include "designwindows/assistantfile.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace quillane {

// What the design options mean to the engine: the search over the parts (its
// count left as it is), the op-amp, and its name in texts.
design::SearchOptions searchOptions(const AssistantDocument &document);
std::optional<design::OpAmp> opAmpOf(const AssistantDocument &document);
QString opAmpName(const AssistantDocument &document, char separator);

class AssistantInputs : public QWidget {
    Q_OBJECT
  public:
    explicit AssistantInputs(char separator, bool withTarget = true, QWidget *parent = nullptr);

    // A group box of the panel's kind at `index` (-1: at the end); the owner
    // lines the labels up again (alignFormLabels) once its rows are in.
    QFormLayout *addGroup(const QString &title, int index = -1);

    // Fills every field from a document; not an edit.
    void show(const AssistantDocument &document);
    // The inputs, or the first problem found; marks every field that has one.
    // Without the target, its f0, gain and Q are the defaults.
    std::variant<AssistantDocument, QString> read();

  signals:
    // The user changed a value or a choice.
    void edited();

  private:
    void updateEnabled();
    void changed();

    char m_separator;
    bool m_showing = false;
    QVBoxLayout *m_column = nullptr;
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
