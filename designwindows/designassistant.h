#pragma once
// The Design Assistant: from a target f0, gain and Q and the parts one can buy,
// the best designs of preferred values, recomputed on every change, with the
// plot of the chosen one (target, ideal and real op-amp, tolerance spread), its
// figures, and the way back into the main window's fields. With an order
// above 1, a cascade of stages from a prototype: the stages, each with its
// designs to choose from, the chain against the prototype and its spread. It
// reads inputs, calls the design engine and shows what it returns.

#include "design/cascade.h"
#include "design/noise.h"
#include "design/search.h"
#include "design/tolerance.h"
#include "designwindows/assistantfile.h"
#include "designwindows/documentwindow.h"
#include "designwindows/plotwidget.h"

#include <QList>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTimer;

namespace quillane {

class AssistantInputs;
class DetailsView;
class DesignHost;
class PlotWidget;
class RecomputeJob;

class DesignAssistant : public DocumentWindow {
    Q_OBJECT
  public:
    explicit DesignAssistant(DesignHost *host, QWidget *parent = nullptr);
    ~DesignAssistant() override;

    // The inputs as last read without a problem, and the designs found for them.
    const std::optional<AssistantDocument> &inputs() const { return m_inputs; }
    // The designs of the one stage, or of the cascade's chosen stage.
    const std::vector<design::Candidate> &candidates() const { return m_candidates; }
    // Each candidate's noise over the target's f0 / 10 to 10 f0; nothing
    // where the circuit has no peak (nor for a cascade's stages).
    const std::vector<std::optional<design::NoiseReport>> &noise() const { return m_noise; }
    // The table's noise figure of each candidate, V rms: its own, or of a
    // cascade's stage the chain's with it in that stage; NaN where none is.
    const std::vector<double> &noiseTotals() const { return m_noiseTotals; }
    // The candidate the plot and details show (of a cascade: the chosen
    // stage's), or nothing before the first.
    std::optional<design::Candidate> chosen() const;
    // The cascade shown, when the order is above 1.
    const std::optional<design::CascadeDesign> &cascade() const { return m_cascade; }
    // The chain's noise, over F1 / 10 to 10 F2 of its target.
    const std::optional<design::CascadeNoiseReport> &cascadeNoise() const { return m_cascadeNoise; }
    // The stage of the cascade whose designs the table lists, in chain order.
    int chosenStage() const { return m_stage; }

    void useInMainWindow();
    void copyParts();
    QString partsText() const;
    // The designs as the Filter Bank copies its bands, for a spreadsheet:
    // tab-separated plain numbers in SI base units with the user's separator,
    // the units in the headings, best first; empty without designs.
    QString tableText() const;

  protected:
    QJsonObject documentBody() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    std::optional<QString> applyDocument(const QJsonObject &body) override;
    std::optional<QString> inputsProblem() override;
    void showNewDocument() override;

  private:
    void buildInputs(QWidget *panel);
    QWidget *buildResults();
    void buildMenus();
    // `document` with the target taken from the main window's fields where
    // they hold numbers.
    void fillFromHost(AssistantDocument document);
    void inputsEdited();
    struct Designs {
        std::vector<design::Candidate> candidates;
        std::vector<std::optional<design::NoiseReport>> noise;
        std::vector<std::vector<design::NoiseDensity>> densities; // over the plot's sweep
        design::QuietCoverage coverage;                           // ranked by noise
    };
    using SearchResult = std::variant<Designs, design::Failure>;
    // A cascade with its chain's noise and, over the plot's sweep, its
    // density at the chain's output (every stage's sources of a kind together).
    struct CascadeFound {
        design::CascadeDesign design;
        std::optional<design::CascadeNoiseReport> noise;
        std::vector<design::NoiseDensity> densities;
        // Of the stage shown as it was asked for (clamped to the stages):
        // its candidates' noise, as alternativesNoise() gives it.
        std::size_t stage = 0;
        std::vector<double> alternatives;
        bool kept = false; // parts other than the chain search's in some stage
    };
    using CascadeResult = std::variant<CascadeFound, design::Failure>;
    // What the fields hold with the stages' order, as a run designs it, or
    // the problem of a field without a good value.
    std::variant<AssistantDocument, QString> fieldsDocument() const;
    void recompute();
    void searchFinished(const AssistantDocument &searched, SearchResult found);
    void cascadeFinished(const AssistantDocument &searched, CascadeResult found);
    void showCandidates(const std::optional<SavedParts> &keep);
    // The table of stages above the designs, made when a cascade first needs it.
    void showStagePane(bool shown);
    // The tables beneath the plot as high as they need to show rows, as far
    // as the plot keeps its least height; where the window is lower than
    // that, the results scroll. Done once the layout has settled.
    void fitTablesRoom();
    // The details beneath the tables rather than beside them, all of their
    // text in the page, or back beside them as they were.
    void showAsPage(bool page);
    void chooseStage(int row);
    // The chosen stage's designs' noise, worked out off the thread unless it
    // is in or on its way: each stage's when first shown.
    void needStageNoise();
    // The chain is being designed again for parts the user chose in a stage:
    // what is shown of the others is for the old ones.
    bool redesigning() const;
    void showCascade();
    void fillCandidates(int chosen);
    // The chosen stage `by` places on in the chain.
    void moveStage(int by);
    struct Spread;
    void showSpread(const std::vector<double> &frequencies, const Spread &spread);
    // Good inputs for which no design exists: nothing of an earlier design stays.
    void clearResults();
    void chooseRow(int row);
    void showChosen();
    // The chosen design's response, or with View > Noise its noise density.
    void showPlot();
    void exportNetlist();
    std::optional<design::OpAmp> opAmp(const AssistantDocument &document) const;
    QString opAmpName(const AssistantDocument &document) const;
    void updateEnabled();

    DesignHost *m_host;
    char m_separator;

    AssistantInputs *m_inputsPanel = nullptr;
    QPushButton *m_use = nullptr, *m_copy = nullptr;
    QAction *m_copyTable = nullptr;
    QAction *m_earlier = nullptr, *m_later = nullptr, *m_risingQ = nullptr;
    QTableWidget *m_table = nullptr;
    QWidget *m_tables = nullptr;
    QScrollArea *m_results = nullptr;
    QSplitter *m_panes = nullptr;  // the plot over the tables and details
    QSplitter *m_beside = nullptr; // the tables beside the details
    bool m_page = false;           // the details beneath the tables (showAsPage())
    // The plot's share of the panes' height and the widths of the tables
    // and the details side by side, as the results last were when not a page.
    std::pair<double, QList<int>> m_beforePage{0, {}};
    QTimer *m_fitRoom = nullptr;
    QLabel *m_designsTitle = nullptr;
    QSplitter *m_stageSplitter = nullptr;
    QTableWidget *m_stages = nullptr;
    PlotWidget *m_plot = nullptr;
    QCheckBox *m_phase = nullptr, *m_delay = nullptr;
    QAction *m_phaseView = nullptr, *m_delayView = nullptr, *m_noiseView = nullptr;
    QLabel *m_readout = nullptr;
    DetailsView *m_details = nullptr;

    RecomputeJob *m_search = nullptr;
    // The chosen design's spread under tolerances, for its plot and details.
    RecomputeJob *m_spread = nullptr;
    std::optional<AssistantDocument> m_inputs;
    std::vector<design::Candidate> m_candidates;
    std::vector<std::optional<design::NoiseReport>> m_noise;
    std::vector<double> m_noiseTotals;
    std::vector<std::vector<design::NoiseDensity>> m_densities;
    // The chosen design's response as the plot shows it without View > Noise.
    std::vector<PlotCurve> m_responseCurves;
    std::vector<PlotBand> m_responseBands;
    std::vector<PlotMarker> m_responseMarkers;
    QString m_captionBody; // its target and parts, for either caption
    int m_chosen = -1;
    std::optional<SavedParts> m_pendingChoice; // from an opened file
    // What the user chose since the inputs last changed: kept by the next
    // designs that hold it; otherwise they open on the best.
    std::optional<SavedParts> m_userChoice;

    std::optional<design::CascadeDesign> m_cascade;
    std::optional<design::CascadeNoiseReport> m_cascadeNoise;
    bool m_cascadeKept = false;
    std::vector<design::NoiseDensity> m_cascadeDensities;
    // Per stage, the chain's noise with each of its candidates (search
    // order); empty until worked out for the stage.
    std::vector<std::vector<double>> m_alternativesNoise;
    RecomputeJob *m_stageNoise = nullptr;
    // The cascades shown so far: a stage's noise is for the one it was asked for.
    quint64 m_cascadeCount = 0;
    int m_stage = 0;
    // As above for every stage of a cascade, in chain order.
    std::vector<SavedParts> m_pendingStages, m_userStages;
    // The stages in chain order by their pole pairs' numbers; empty: by rising Q.
    std::vector<int> m_stageOrder;
};

} // namespace quillane
