// Command cfhost emulates the cf CLI's side of the plug-in protocol: it serves the host's CliRpcCmd
// service with Go's own net/rpc and encoding/gob on a loopback port and runs a plug-in executable the
// way the host does, either for its metadata or for one of its commands. See README.md.
package main

import (
	"encoding/json"
	"errors"
	"flag"
	"fmt"
	"net"
	"net/rpc"
	"os"
	"os/exec"
	"sort"
	"strconv"
	"strings"
	"syscall"
	"time"
)

type listFlag []string

func (l *listFlag) String() string     { return strings.Join(*l, ",") }
func (l *listFlag) Set(v string) error { *l = append(*l, v); return nil }

func usage() {
	fmt.Fprintf(os.Stderr, `usage: cfhost [flags] metadata PLUGIN
       cfhost [flags] run PLUGIN COMMAND [ARGS...]
flags:
`)
	flag.PrintDefaults()
}

func main() {
	stateFile := flag.String("state", "", "JSON `file` with the login state (flags below override it)")
	api := flag.String("api", "", "API endpoint `URL`")
	token := flag.String("token", "", "access token (with its type prefix, e.g. \"bearer ...\")")
	user := flag.String("user", "", "user name")
	org := flag.String("org", "", "organisation name")
	orgGUID := flag.String("org-guid", "", "organisation GUID")
	space := flag.String("space", "", "space name")
	spaceGUID := flag.String("space-guid", "", "space GUID")
	version := flag.String("version", "", "host version for IsMinCliVersion (default 8.7.10)")
	oldHost := flag.Bool("old-host", false, "serve only the methods of hosts older than 6.11.2")
	freeFormToken := flag.Bool("free-form-token", false, "answer AccessToken with any token, not only \"bearer <JWT>\"")
	flatten := flag.Bool("flatten", false, "exit 1 for any non-zero plug-in status, as the host does")
	repeat := flag.Int("repeat", 0, "run the plug-in `N` times against one server, discard its output and print the median wall time")
	var fails, raws listFlag
	flag.Var(&fails, "fail", "`METHOD=TEXT`: the method answers with this error (repeatable)")
	flag.Var(&raws, "raw-reply", "`METHOD=FILE`: write the file's bytes instead of the method's reply, then close the connection (repeatable)")
	flag.Usage = usage
	flag.Parse()

	state := &LoginState{Version: "8.7.10"}
	if err := loadCfConfig(state); err != nil {
		fatal("cfhost: host configuration: %v", err)
	}
	if *stateFile != "" {
		data, err := os.ReadFile(*stateFile)
		if err == nil {
			err = json.Unmarshal(data, state)
		}
		if err != nil {
			fatal("cfhost: state file: %v", err)
		}
	}
	set := map[string]bool{}
	flag.Visit(func(f *flag.Flag) { set[f.Name] = true })
	override := func(name string, dst *string, v string) {
		if set[name] {
			*dst = v
		}
	}
	override("api", &state.API, *api)
	override("token", &state.Token, *token)
	override("user", &state.User, *user)
	override("org", &state.Org, *org)
	override("org-guid", &state.OrgGuid, *orgGUID)
	override("space", &state.Space, *space)
	override("space-guid", &state.SpaceGuid, *spaceGUID)
	override("version", &state.Version, *version)
	if set["old-host"] {
		state.OldHost = *oldHost
	}
	if set["free-form-token"] {
		state.FreeFormToken = *freeFormToken
	}
	if state.User == "" {
		state.User = tokenUserName(state.Token)
	}
	if state.Fail == nil {
		state.Fail = map[string]string{}
	}
	for _, f := range fails {
		method, text, ok := strings.Cut(f, "=")
		if !ok {
			fatal("cfhost: -fail wants METHOD=TEXT, got %q", f)
		}
		state.Fail[method] = text
	}
	raw := map[string][]byte{}
	for _, r := range raws {
		method, file, ok := strings.Cut(r, "=")
		if !ok {
			fatal("cfhost: -raw-reply wants METHOD=FILE, got %q", r)
		}
		data, err := os.ReadFile(file)
		if err != nil {
			fatal("cfhost: -raw-reply: %v", err)
		}
		raw["CliRpcCmd."+strings.TrimPrefix(method, "CliRpcCmd.")] = data
	}

	args := flag.Args()
	if len(args) < 2 || (args[0] != "metadata" && args[0] != "run") || (args[0] == "run" && len(args) < 3) {
		usage()
		os.Exit(2)
	}

	service := &CliRpcCmd{state: state}
	server := rpc.NewServer()
	var err error
	if state.OldHost {
		err = server.RegisterName("CliRpcCmd", &OldCliRpcCmd{inner: service})
	} else {
		err = server.Register(service)
	}
	if err != nil {
		fatal("cfhost: %v", err)
	}
	listener, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fatal("cfhost: %v", err)
	}
	go func() {
		for {
			conn, err := listener.Accept()
			if err != nil {
				return
			}
			go server.ServeCodec(newServerCodec(conn, raw))
		}
	}()
	port := strconv.Itoa(listener.Addr().(*net.TCPAddr).Port)

	pluginPath := args[1]
	var argv []string
	if args[0] == "metadata" {
		argv = []string{port, "SendMetadata"}
	} else {
		commandArgs, help := hostArguments(args[3:])
		if help {
			os.Exit(showHelp(pluginPath, port, service, args[2]))
		}
		argv = append([]string{port, args[2]}, commandArgs...)
	}

	if *repeat > 0 {
		measure(pluginPath, argv, *repeat)
		return
	}

	cmd := exec.Command(pluginPath, argv...)
	cmd.Args[0] = pluginPath
	cmd.Stdout = os.Stdout
	cmd.Stderr = os.Stderr
	if args[0] == "run" {
		cmd.Stdin = os.Stdin // a metadata run gets no standard input, as with the host
	}
	status := runChild(cmd)
	listener.Close()

	if args[0] == "metadata" {
		md := service.storedMetadata()
		if md == nil {
			fmt.Fprintln(os.Stderr, "cfhost: the plug-in sent no metadata")
			if status == 0 {
				status = 1
			}
		} else {
			out, _ := json.MarshalIndent(md, "", "  ")
			os.Stdout.Write(append(out, '\n'))
		}
	}
	if *flatten && status != 0 {
		status = 1
	}
	os.Exit(status)
}

// showHelp answers "-h" or "--help" after a plug-in command as the host does, with the command's
// help from the metadata the plug-in sends for its installation; the plug-in does not run the
// command. Returns the exit status.
func showHelp(pluginPath, port string, service *CliRpcCmd, command string) int {
	cmd := exec.Command(pluginPath, port, "SendMetadata")
	cmd.Args[0] = pluginPath
	status := runChild(cmd)
	md := service.storedMetadata()
	if status != 0 || md == nil {
		fmt.Fprintf(os.Stdout, "FAILED\nThe plug-in at %s sent no metadata (exit status %d).\n", pluginPath, status)
		return 1
	}
	text, ok := commandHelp(md, command)
	if !ok {
		fmt.Fprintf(os.Stdout, "'%s' is not a registered command. See 'cf help -a'\n", command)
		return 1
	}
	os.Stdout.WriteString(text)
	return 0
}

// runChild runs the plug-in and returns its exit status (128 + signal when a signal ended it).
func runChild(cmd *exec.Cmd) int {
	err := cmd.Run()
	if err == nil {
		return 0
	}
	var exitErr *exec.ExitError
	if errors.As(err, &exitErr) {
		if ws, ok := exitErr.Sys().(syscall.WaitStatus); ok && ws.Signaled() {
			return 128 + int(ws.Signal())
		}
		return exitErr.ExitCode()
	}
	fmt.Fprintln(os.Stderr, "cfhost:", err)
	return 1
}

// measure runs the plug-in n times against the running server and prints the median wall time of a
// whole plug-in process. (Peak memory is left to /usr/bin/time: the kernel's figure for a child
// started from here also counts the emulator's pages it shares until exec.)
func measure(path string, argv []string, n int) {
	times := make([]float64, 0, n)
	statuses := map[int]int{}
	for i := 0; i < n; i++ {
		cmd := exec.Command(path, argv...)
		start := time.Now()
		status := runChild(cmd)
		times = append(times, float64(time.Since(start).Microseconds())/1000)
		statuses[status]++
	}
	sort.Float64s(times)
	median := times[n/2]
	if n%2 == 0 {
		median = (times[n/2-1] + times[n/2]) / 2
	}
	fmt.Printf("runs=%d median_ms=%.2f min_ms=%.2f statuses=%v\n", n, median, times[0], statuses)
}

func fatal(format string, args ...any) {
	fmt.Fprintf(os.Stderr, format+"\n", args...)
	os.Exit(2)
}
