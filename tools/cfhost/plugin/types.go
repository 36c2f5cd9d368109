// Package plugin holds the metadata record a plug-in hands to the host, field for field as the host
// defines it. The package name appears in the gob name of unnamed types ("[]plugin.Command").
package plugin

// VersionType is a three-part version; the parts are signed integers on the wire.
type VersionType struct {
	Major int
	Minor int
	Build int
}

// PluginMetadata is the argument of CliRpcCmd.SetPluginMetadata.
type PluginMetadata struct {
	Name           string
	Version        VersionType
	LibraryVersion VersionType
	MinCliVersion  VersionType
	Commands       []Command
}

// Usage is what the host prints for `cf help <command>`.
type Usage struct {
	Usage   string
	Options map[string]string
}

// Command is one command a plug-in contributes.
type Command struct {
	Name         string
	Alias        string
	HelpText     string
	UsageDetails Usage
}
