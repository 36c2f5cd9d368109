// korvane-list and korvane-show: every deployment of the target space as a table (or their ids), and
// one deployment in detail.
#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "commands/option_texts.h"
#include "commands/verdict.h"
#include "render/deploy_summary_list.h"
#include "render/deployment_view.h"
#include "service/lookup.h"

namespace korvane::commands {

namespace {

// The all option starts out true, so a plain list asks for completed deployments too.
constexpr shell::OptionDescriptor kListOptions[] = {
    {.name = "quiet",
     .shorthand = "q",
     .kind = shell::OptionDescriptor::Kind::Bool,
     .defaultValue = "false",
     .usage = kQuietUsage,
     .help = "Suppresses most output"},
    {.name = "all",
     .shorthand = "a",
     .kind = shell::OptionDescriptor::Kind::Bool,
     .defaultValue = "true",
     .usage = "Show all deployments, including the completed ones.",
     .help = "Shows all deployments, including the completed ones."},
};

// With optionErrorEndsLine false, an option error of this command comes back without the line
// break that show, which keeps the default, gets after its own.
constexpr shell::CommandDescriptor kList{
    .word = "list",
    .body = &list,
    .help = "Shows all active deployments in a Nubivex space.",
    .usage = "  cf korvane-list",
    .optionErrorEndsLine = false,
    .options = kListOptions,
};

constexpr shell::CommandDescriptor kShow{
    .word = "show",
    .body = &show,
    .help = "Shows information for a specific deployment.",
    .usage =
        "  cf korvane-show [<label|id>]\n"
        "\n"
        "      label|id : Specify deployment label or id to be shown.\n"
        "                 If you need to look up the deployment ID or label,\n"
        "                 you can run the cf korvane-list --all command.",
    .positionalArgs = 1,
};

}  // namespace

const shell::CommandDescriptor& listCommand() {
  return kList;
}

const shell::CommandDescriptor& showCommand() {
  return kShow;
}

// Collects the summaries in rows while the response is read and calls print only once the whole
// read has succeeded, so a failed read prints no rows.
MaybeError list(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, listCommand(), [&](const CommandLine& line) -> MaybeError {
    // Scripts get every id, whatever the all option says.
    const bool quiet = line.flags.GetBool("quiet");
    using Rows = render::DeploySummaryRows;
    // The quiet option decides both the form of the rows and, below, how much of each summary is
    // read. The two choices belong together: a table built from an IdOnly reading would lack its
    // other columns.
    Rows rows(quiet ? Rows::Form::Ids : Rows::Form::Table, line.flags.GetBool("all"));
    // Only what is printed is read of each summary.
    const auto reading = quiet ? model::SummaryStream::Reading::IdOnly : model::SummaryStream::Reading::Shown;
    if (auto bad = service::readDeploySummaries(
            line.exchange, [&](std::size_t slot, model::DeploySummary* summary) { rows.take(slot, summary); },
            reading)) {
      return failed(*cmd.ui, *bad);
    }
    // Quiet returns before the OK and before the check for no rows, so an empty space gives a
    // script no "No deployments found" line to mistake for an id.
    if (quiet) {
      rows.print(*cmd.ui);
      return std::nullopt;
    }

    sayOk(*cmd.ui);
    cmd.ui->Say("");
    // Finding nothing is a success: the OK has already been said and no error is returned.
    if (rows.empty()) {
      cmd.ui->Say("No deployments found");
      return std::nullopt;
    }
    rows.print(*cmd.ui);
    return std::nullopt;
  });
}

MaybeError show(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, showCommand(), [&](const CommandLine& line) -> MaybeError {
    // at throws std::out_of_range on an empty list, so this line relies on the one positional
    // argument that kShow declares.
    const std::string& labelOrId = line.args.at(0);
    const service::Exchange& exchange = line.exchange;

    // Said before the lookup, so the user sees which deployment and space were asked for even when
    // the lookup then fails.
    sayActionLine(*cmd.ui, "Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                  labelOrId, exchange);
    auto deployment = service::getDeploymentByLabelOrId(exchange, labelOrId);
    if (deployment.err) {
      return failed(*cmd.ui, *deployment.err);
    }
    sayOk(*cmd.ui);
    cmd.ui->Say("");
    // The same view that create prints after a successful start, so a change to it shows in both
    // commands.
    render::DumpDeployment2(*cmd.ui, deployment.value);
    return std::nullopt;
  });
}

}  // namespace korvane::commands
