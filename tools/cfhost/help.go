package main

import (
	"fmt"
	"sort"
	"strings"

	"korvane/cfhost/plugin"
)

// hostArguments rewrites a plug-in command's arguments as the host does before it starts the
// plug-in: the first bare "-v" is the host's own verbose switch and is removed, and any "-h",
// "--help" or "--h" means the host shows the command's help instead of running it.
func hostArguments(args []string) (kept []string, help bool) {
	kept = make([]string, 0, len(args))
	verbose := false
	for _, a := range args {
		if a == "-v" && !verbose {
			verbose = true // the host's switch; the emulator has no trace of its own to show
			continue
		}
		help = help || a == "-h" || a == "--help" || a == "--h"
		kept = append(kept, a)
	}
	return kept, help
}

// commandHelp is the host's help for one plug-in command, built from the metadata the plug-in sent
// at install time: name and one-line description, alias, usage (with CF_NAME as "cf") and the
// options sorted by key, a one-letter key shown as -k and any longer one as --key.
func commandHelp(md *plugin.PluginMetadata, name string) (string, bool) {
	for _, c := range md.Commands {
		if c.Name != name && (c.Alias == "" || c.Alias != name) {
			continue
		}
		var b strings.Builder
		section := func(title, body string) {
			if body == "" {
				return
			}
			if b.Len() > 0 {
				b.WriteString("\n")
			}
			fmt.Fprintf(&b, "%s:\n%s\n", title, indent(body))
		}
		section("NAME", c.Name+" - "+c.HelpText)
		section("USAGE", strings.ReplaceAll(c.UsageDetails.Usage, "CF_NAME", "cf"))
		section("ALIAS", c.Alias)
		section("OPTIONS", optionList(c.UsageDetails.Options))
		return b.String(), true
	}
	return "", false
}

func optionList(options map[string]string) string {
	keys := make([]string, 0, len(options))
	for k := range options {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	names := make([]string, len(keys))
	width := 0
	for i, k := range keys {
		bare := strings.TrimLeft(k, "-")
		if len(bare) == 1 {
			names[i] = "-" + bare
		} else {
			names[i] = "--" + bare
		}
		if len(names[i]) > width {
			width = len(names[i])
		}
	}
	lines := make([]string, len(keys))
	for i, k := range keys {
		lines[i] = fmt.Sprintf("%-*s   %s", width, names[i], options[k])
	}
	return strings.Join(lines, "\n")
}

// indent puts three spaces before every line of text.
func indent(text string) string {
	return "   " + strings.ReplaceAll(text, "\n", "\n   ")
}
